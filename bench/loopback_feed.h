// A real TCP connection on loopback that carries one pre-encoded frame to the decoders over
// and over: the reading end, opened with the viewer's own ConnectToTcpAddr, becomes the
// connection of a session's state; a writer thread of its own keeps sending the frame until the
// feed is destroyed, which closes the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

struct SessionState;

class LoopbackFeed {
public:
    LoopbackFeed(SessionState& s, std::vector<uint8_t> frame);
    ~LoopbackFeed();
    LoopbackFeed(const LoopbackFeed&) = delete;
    LoopbackFeed& operator=(const LoopbackFeed&) = delete;

    // False when the connection could not be set up.
    bool connected() const { return m_reader >= 0 && m_writer >= 0; }

private:
    void writeFrames();

    SessionState& m_state;
    std::vector<uint8_t> m_frame;
    int m_reader = -1, m_writer = -1;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
