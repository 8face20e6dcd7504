// The engine's pieces under test: a session's state with a delegate of the test's, for tests
// that drive the set-up, the messages and the decoders one function at a time, and a
// connection of that state to a fake server. One test thread uses it.
#pragma once

#include "session_state.h"
#include "test_delegate.h"

#include <memory>

class FakeServer;

// A session's state and its delegate, the state rebuilt at will with other options.
class TestEngine {
public:
    explicit TestEngine(SessionConfig config = {}, ConnectTarget target = {})
    {
        reset(std::move(config), std::move(target));
    }

    void reset(SessionConfig config = {}, ConnectTarget target = {})
    {
        m_state.reset();
        m_state = std::make_unique<SessionState>(std::move(config), std::move(target), delegate);
    }

    SessionState& s() { return *m_state; }
    SessionState* operator->() { return m_state.get(); }

    TestDelegate delegate;

private:
    std::unique_ptr<SessionState> m_state;
};

// Runs the engine's connection set-up (ConnectToRFBServer, InitialiseRFBConnection) against the
// server; true when both succeeded. The server needs a set-up script, e.g. serveSetup.
bool connectEngine(SessionState& s, const FakeServer& server);
