// A scripted RFB server for tests: listens on an ephemeral port (127.0.0.1 unless told
// otherwise), accepts one client and runs a script of steps on its own thread, recording every
// byte the client sends, for as long as the connection lasts.
//
//   FakeServer server;
//   server.serveSetup(64, 48, "desk");              // RFB 3.3, no authentication, ServerInit
//   ASSERT_TRUE(connectEngine(engine.s(), server));  // the engine's set-up against it
//   server.send(bytes);                              // later steps may be added at any time
//   server.waitForReceived(n);  server.received();   // what the client sent, in order
//
// Steps run in the order they were added; when none is left the server stays silent and keeps
// reading. The destructor closes everything and joins the thread. The listening socket belongs
// to the network namespace of the thread that constructs the server.
#pragma once

#include "rfb_stream.h"
#include "test_engine.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class FakeServer {
public:
    explicit FakeServer(const char* bindAddress = "127.0.0.1");
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }

    // Sends bytes; with pieces (sizes summing to at most bytes.size(), the rest goes last), one
    // write per piece with a short pause between them, so that the client sees them apart.
    FakeServer& send(std::string_view bytes, std::vector<size_t> pieces = {});
    // Waits until n more bytes have come from the client since the previous expect.
    FakeServer& expect(size_t n);
    // Closes the connection; later steps are ignored.
    FakeServer& close();
    // Closes the connection with a reset (RST) instead of an orderly close.
    FakeServer& reset();
    // Closes the connection and accepts the next client: the steps after it serve that one.
    FakeServer& acceptNext();
    // The server side of an RFB 3.3 set-up without authentication: version, security type 1,
    // then (after the ClientInit byte) a ServerInit of the given size and name, 32-bit pixels.
    FakeServer& serveSetup(uint16_t width, uint16_t height, std::string_view name = "fake");

    // Everything the client has sent so far.
    std::string received() const;
    // Waits until at least n bytes have come; false on time-out.
    bool waitForReceived(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until a client has connected; false on time-out.
    bool waitForClient(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until the client has closed (or shut down) its side; false on time-out.
    bool waitForClientClose(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    enum class Kind { Send, Expect, Close, Reset, AcceptNext };
    struct Step {
        Kind kind;
        std::string bytes;
        std::vector<size_t> pieces;
        size_t count = 0;
    };

    FakeServer& add(Step step);
    void run();
    bool acceptClient();
    bool runStep(const Step& step);
    bool sendAll(std::string_view bytes);
    // Waits for the connection (for reading and, when wantWrite, writing) or a new step or the
    // end; records what the client sent. False when the connection or the server is over.
    bool pump(bool wantWrite, bool* writable);
    // Records one chunk from the client; false when the client has closed.
    bool receiveChunk();
    // Empties the wake pipe; true when the destructor asked the thread to end.
    bool stopRequested();
    bool nextStep(Step* step);
    void wake();

    std::string m_host;
    int m_port = 0;
    int m_listenFd = -1;
    int m_connFd = -1;
    int m_wakeFds[2] = { -1, -1 };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Step> m_steps;
    std::string m_received;
    size_t m_expectMark = 0;
    bool m_clientAccepted = false;
    bool m_clientClosed = false;
    bool m_stopping = false;

    std::thread m_thread;
};

// What the client sends during the set-up that serveSetup serves: the 12-byte version reply
// and the ClientInit byte. Its later messages follow these in received().
constexpr size_t clientSetupBytes = 13;
