// A user-space bridge between two network namespaces: a TCP relay that takes one connection on
// a listening socket and carries it to a server through another socket, holding every chunk for
// a fixed delay each way (half the round trip) before passing it on. It holds at most a fixed
// number of bytes each way, so that a slow receiver slows the sender as a link would. Four
// threads of its own; everything ends with the object.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <thread>
#include <vector>

class DelayRelay {
public:
    // Takes both sockets: listener listens, upstream is unconnected and goes to target.
    DelayRelay(int listener, int upstream, sockaddr_in target, std::chrono::milliseconds oneWay);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // The bytes passed on to the viewer so far.
    uint64_t bytesToViewer() const { return m_bytesToViewer; }

private:
    using Clock = std::chrono::steady_clock;
    struct Chunk {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    // One direction: what was read waits in the queue until it is due.
    struct Lane {
        int from = -1, to = -1;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Chunk> queue;
        size_t queuedBytes = 0;
        bool ended = false;
    };

    void connectBoth(sockaddr_in target);
    void readInto(Lane& lane);
    void writeFrom(Lane& lane);
    void end(Lane& lane);

    int m_listener, m_upstream, m_downstream = -1;
    std::chrono::milliseconds m_delay;
    Lane m_toServer, m_toViewer;
    std::atomic<uint64_t> m_bytesToViewer { 0 };
    std::mutex m_mutex; // guards m_stopping and m_downstream against the destructor
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    std::thread m_connector;
};
