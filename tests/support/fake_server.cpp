#include "fake_server.h"

#include "rfbproto.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Long enough for the client to read one piece before the next arrives.
constexpr auto piecePause = std::chrono::milliseconds(20);

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("FakeServer: " + what + ": " + strerror(errno));
}

void closeFd(int* fd)
{
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

} // namespace

FakeServer::FakeServer(const char* bindAddress)
    : m_host(bindAddress)
{
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        fail("socket");
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if (inet_pton(AF_INET, bindAddress, &address.sin_addr) != 1) {
        throw std::runtime_error(std::string("FakeServer: not an IPv4 address: ") + bindAddress);
    }
    socklen_t length = sizeof address;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0
        || listen(m_listenFd, 1) < 0
        || getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        fail("bind");
    }
    m_port = ntohs(address.sin_port);
    if (pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) < 0) {
        fail("pipe");
    }
    m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    closeFd(&m_connFd);
    closeFd(&m_listenFd);
    closeFd(&m_wakeFds[0]);
    closeFd(&m_wakeFds[1]);
}

FakeServer& FakeServer::send(std::string_view bytes, std::vector<size_t> pieces)
{
    return add({ Kind::Send, std::string(bytes), std::move(pieces) });
}

FakeServer& FakeServer::expect(size_t n)
{
    return add({ Kind::Expect, {}, {}, n });
}

FakeServer& FakeServer::close()
{
    return add({ Kind::Close, {}, {} });
}

FakeServer& FakeServer::reset()
{
    return add({ Kind::Reset, {}, {} });
}

FakeServer& FakeServer::acceptNext()
{
    return add({ Kind::AcceptNext, {}, {} });
}

FakeServer& FakeServer::serveSetup(uint16_t width, uint16_t height, std::string_view name)
{
    send("RFB 003.003\n").expect(rfbProtocolVersionLength);
    send(be32(rfbNoAuth)).expect(sizeof(rfbClientInitMsg));
    return send(serverInit(width, height, static_cast<uint32_t>(name.size())) + std::string(name));
}

std::string FakeServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool FakeServer::waitForReceived(size_t n, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= n; });
}

bool FakeServer::waitForClient(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_clientAccepted; });
}

bool FakeServer::waitForClientClose(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_clientClosed; });
}

FakeServer& FakeServer::add(Step step)
{
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    wake();
    return *this;
}

void FakeServer::wake()
{
    char byte = 0;
    (void)!write(m_wakeFds[1], &byte, 1);
}

bool FakeServer::nextStep(Step* step)
{
    std::lock_guard lock(m_mutex);
    if (m_steps.empty()) {
        return false;
    }
    *step = std::move(m_steps.front());
    m_steps.pop_front();
    return true;
}

void FakeServer::run()
{
    if (!acceptClient()) {
        return;
    }
    for (;;) {
        Step step;
        bool alive = nextStep(&step) ? runStep(step) : pump(false, nullptr);
        if (!alive) {
            return;
        }
    }
}

bool FakeServer::acceptClient()
{
    for (;;) {
        pollfd fds[2] = { { m_listenFd, POLLIN, 0 }, { m_wakeFds[0], POLLIN, 0 } };
        poll(fds, 2, -1);
        if (fds[1].revents && stopRequested()) {
            return false;
        }
        if (fds[0].revents & POLLIN) {
            int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                m_connFd = fd;
                {
                    std::lock_guard lock(m_mutex);
                    m_clientAccepted = true;
                }
                m_changed.notify_all();
                return true;
            }
        }
    }
}

bool FakeServer::runStep(const Step& step)
{
    switch (step.kind) {
    case Kind::Send: {
        std::string_view rest = step.bytes;
        for (size_t piece : step.pieces) {
            piece = std::min(piece, rest.size());
            if (!sendAll(rest.substr(0, piece))) {
                return false;
            }
            rest.remove_prefix(piece);
            std::this_thread::sleep_for(piecePause);
        }
        return sendAll(rest);
    }
    case Kind::Expect: {
        size_t target = m_expectMark + step.count;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_received.size() >= target) {
                    break;
                }
            }
            if (!pump(false, nullptr)) {
                return false;
            }
        }
        m_expectMark = target;
        return true;
    }
    case Kind::Reset: {
        linger abort { 1, 0 };
        setsockopt(m_connFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        closeFd(&m_connFd);
        return false;
    }
    case Kind::Close:
        closeFd(&m_connFd);
        return false;
    case Kind::AcceptNext:
        closeFd(&m_connFd);
        {
            std::lock_guard lock(m_mutex);
            m_clientClosed = false;
        }
        return acceptClient();
    }
    return false;
}

bool FakeServer::sendAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t sent = ::send(m_connFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        bool writable = false;
        while (!writable) {
            if (!pump(true, &writable)) {
                return false;
            }
        }
    }
    return true;
}

bool FakeServer::pump(bool wantWrite, bool* writable)
{
    short events = POLLIN | (wantWrite ? POLLOUT : 0);
    pollfd fds[2] = { { m_connFd, events, 0 }, { m_wakeFds[0], POLLIN, 0 } };
    poll(fds, 2, -1);
    if (fds[1].revents && stopRequested()) {
        return false;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !receiveChunk()) {
        return false;
    }
    if (writable && (fds[0].revents & POLLOUT)) {
        *writable = true;
    }
    return true;
}

bool FakeServer::stopRequested()
{
    char drain[64];
    while (read(m_wakeFds[0], drain, sizeof drain) > 0) { }
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool FakeServer::receiveChunk()
{
    char chunk[65536];
    ssize_t got = recv(m_connFd, chunk, sizeof chunk, 0);
    std::lock_guard lock(m_mutex);
    if (got > 0) {
        m_received.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        m_clientClosed = true;
    }
    m_changed.notify_all();
    return !m_clientClosed;
}

bool connectEngine(SessionState& s, const FakeServer& server)
{
    return ConnectToRFBServer(s, server.host().c_str(), server.port())
        && InitialiseRFBConnection(s);
}
