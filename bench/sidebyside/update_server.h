// A synthetic RFB server on loopback for speed comparisons between viewers. It shows one fixed
// desktop and answers every FramebufferUpdateRequest at once with a full-screen update in the
// encoding under test, in the pixel format the client set (the first update is Raw, so that a
// scroll by CopyRect moves a real picture). It speaks protocol 3.3, 3.7 and 3.8 with no
// authentication. Each client is served on a thread of its own; the figures are meant for one
// client at a time. The methods are called from one other thread.
#pragma once

#include "desktop_frames.h"
#include "rfbproto.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class UpdateServer {
public:
    // Throws std::runtime_error when it cannot listen.
    UpdateServer(int width, int height);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    int port() const { return m_port; }

    // Serves encoding to the clients that come next, and starts the count again.
    void serve(Encoding encoding);
    // Updates in the encoding under test sent since serve().
    uint64_t served() const { return m_served; }
    // Why the last client was turned away or dropped; empty while all went well.
    std::string failure() const;
    // The pixel format the last client asked for, as describe() puts it.
    std::string clientFormat() const;

private:
    using Frame = std::shared_ptr<const std::vector<uint8_t>>;
    struct Client {
        int fd;
        rfbPixelFormat format;
        bool offersEncoding = false; // the encoding under test is in its SetEncodings
        bool pictureSent = false;
    };

    void acceptClients();
    void serveClient(int fd);
    bool handshake(Client& client);
    bool handleMessage(Client& client);
    bool setPixelFormat(Client& client);
    bool setEncodings(Client& client);
    bool sendUpdate(Client& client);
    Frame frame(Encoding encoding, const rfbPixelFormat& format);
    bool fail(const std::string& why);

    const rfbtest::Picture m_desktop;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<Encoding> m_encoding { Encoding::Raw };
    std::atomic<uint64_t> m_served { 0 };
    std::atomic<bool> m_stopping { false };

    mutable std::mutex m_mutex; // guards everything below
    std::string m_failure;
    std::string m_clientFormat;
    std::map<std::pair<Encoding, std::string>, Frame> m_frames;
    std::vector<int> m_clients;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
