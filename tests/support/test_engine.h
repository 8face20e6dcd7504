// The engine's pieces under test: a session's state with a delegate of the test's, for tests
// that drive the set-up, the messages and the decoders one function at a time, and a
// connection of that state to a fake server. The store half is the real preferences' (tests
// point XDG_CONFIG_HOME at a scratch store); questions and events go to what the test set.
// One test thread uses it; the events may come from the session's thread.
#pragma once

#include "StoredCredentials.h"
#include "session_state.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class FakeServer;

class TestDelegate : public StoredCredentials {
public:
    // What the questions answer; empty: no answer (false, Refuse).
    std::function<bool(const std::string& server, char* buf, size_t size)> password;
    std::function<bool(const std::string& server, PlainLogin& login)> login;
    std::function<CertificateAnswer(
        const std::string& server, const std::string& fingerprint, const std::string& problem)>
        trust;
    // What the events do; empty: a size change is refused, the rest only counted.
    std::function<std::optional<Framebuffer>(unsigned width, unsigned height)> resize;
    std::function<void(const CursorShape& shape)> cursor;
    std::function<void(std::span<const DrawnRect> drawn)> drawn;
    std::atomic<int> updates { 0 };

    bool askPassword(const std::string& server, char* buf, size_t size, const SessionStop&) override
    {
        return password && password(server, buf, size);
    }
    bool askLogin(const std::string& server, PlainLogin& plain, const SessionStop&) override
    {
        return login && login(server, plain);
    }
    CertificateAnswer askTrust(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const SessionStop&) override
    {
        return trust ? trust(server, fingerprint, problem) : CertificateAnswer::Refuse;
    }
    std::optional<Framebuffer> takeDesktopSize(unsigned width, unsigned height) override
    {
        return resize ? resize(width, height) : std::nullopt;
    }
    void takeCursorShape(const CursorShape& shape) override
    {
        if (cursor)
            cursor(shape);
    }
    void updateDrawn(std::span<const DrawnRect> rects) override
    {
        ++updates;
        if (drawn)
            drawn(rects);
    }
};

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
