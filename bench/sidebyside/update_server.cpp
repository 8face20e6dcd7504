#include "update_server.h"

#include "client_format.h"
#include "desktop_picture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kServerVersion[] = "RFB 003.008\n";
constexpr char kDesktopName[] = "trevalo side-by-side";

bool receive(int fd, void* data, size_t n)
{
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t got = recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool transmit(int fd, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        n -= size_t(sent);
    }
    return true;
}

bool transmit(int fd, const rfbtest::RfbStream& s)
{
    return transmit(fd, s.bytes.data(), s.size());
}

// Skips n bytes of a message the server has no use for.
bool skip(int fd, size_t n)
{
    uint8_t scratch[256];
    for (size_t left = n; left > 0;) {
        const size_t chunk = std::min(left, sizeof scratch);
        if (!receive(fd, scratch, chunk))
            return false;
        left -= chunk;
    }
    return true;
}

rfbPixelFormat fromWire(rfbPixelFormat f)
{
    f.redMax = ntohs(f.redMax);
    f.greenMax = ntohs(f.greenMax);
    f.blueMax = ntohs(f.blueMax);
    return f;
}

void pushFormat(rfbtest::RfbStream& s, const rfbPixelFormat& f)
{
    s.u8(f.bitsPerPixel).u8(f.depth).u8(f.bigEndian).u8(f.trueColour);
    s.u16(f.redMax).u16(f.greenMax).u16(f.blueMax);
    s.u8(f.redShift).u8(f.greenShift).u8(f.blueShift).u8(0).u16(0);
}

std::string formatKey(const rfbPixelFormat& f)
{
    rfbtest::RfbStream s;
    pushFormat(s, f);
    return { s.bytes.begin(), s.bytes.end() };
}

int listenOnLoopback()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || listen(fd, 4) != 0)
        throw std::runtime_error(std::string("side-by-side server: ") + strerror(errno));
    return fd;
}

// The port the kernel chose, above 5900 as gvncviewer's display numbers need.
int localPort(int fd)
{
    sockaddr_in addr {};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

} // namespace

UpdateServer::UpdateServer(int width, int height)
    : m_desktop(desktopPicture(width, height))
    , m_listener(listenOnLoopback())
    , m_port(localPort(m_listener))
    , m_acceptor([this] { acceptClients(); })
{
}

UpdateServer::~UpdateServer()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR); // wakes accept
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_clients)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_threads)
        t.join();
    close(m_listener);
}

void UpdateServer::serve(Encoding encoding)
{
    m_encoding = encoding;
    m_served = 0;
    std::lock_guard lock(m_mutex);
    m_failure.clear();
    m_clientFormat.clear();
}

std::string UpdateServer::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::string UpdateServer::clientFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_clientFormat;
}

bool UpdateServer::fail(const std::string& why)
{
    std::lock_guard lock(m_mutex);
    if (m_failure.empty() && !m_stopping)
        m_failure = why;
    return false;
}

void UpdateServer::acceptClients()
{
    while (!m_stopping) {
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::lock_guard lock(m_mutex);
        m_clients.push_back(fd);
        m_threads.emplace_back([this, fd] { serveClient(fd); });
    }
}

void UpdateServer::serveClient(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Client client { fd, rgb565Format() };
    if (handshake(client))
        while (handleMessage(client)) { }
    std::lock_guard lock(m_mutex);
    std::erase(m_clients, fd);
    close(fd);
}

bool UpdateServer::handshake(Client& client)
{
    char version[rfbProtocolVersionLength];
    if (!transmit(client.fd, kServerVersion, rfbProtocolVersionLength)
        || !receive(client.fd, version, sizeof version))
        return false;
    const int minor = std::atoi(version + 8);
    rfbtest::RfbStream security;
    if (minor >= 7)
        security.u8(1).u8(rfbNoAuth); // one security type to choose
    else
        security.u32(rfbNoAuth);
    uint8_t chosen = rfbNoAuth;
    if (!transmit(client.fd, security) || (minor >= 7 && !receive(client.fd, &chosen, 1)))
        return false;
    if (minor >= 8 && !transmit(client.fd, rfbtest::RfbStream().u32(0))) // SecurityResult OK
        return false;
    uint8_t shared;
    if (!receive(client.fd, &shared, 1))
        return false;
    rfbtest::RfbStream init;
    init.u16(m_desktop.w).u16(m_desktop.h);
    pushFormat(init, rgb565Format());
    init.u32(sizeof kDesktopName - 1);
    init.bytes.insert(init.bytes.end(), kDesktopName, kDesktopName + sizeof kDesktopName - 1);
    {
        std::lock_guard lock(m_mutex);
        m_clientFormat = describe(client.format);
    }
    return transmit(client.fd, init);
}

bool UpdateServer::handleMessage(Client& client)
{
    uint8_t type;
    if (!receive(client.fd, &type, 1))
        return false;
    switch (type) {
    case rfbSetPixelFormat:
        return setPixelFormat(client);
    case rfbSetEncodings:
        return setEncodings(client);
    case rfbFramebufferUpdateRequest:
        return skip(client.fd, sizeof(rfbFramebufferUpdateRequestMsg) - 1) && sendUpdate(client);
    case rfbKeyEvent:
        return skip(client.fd, sizeof(rfbKeyEventMsg) - 1);
    case rfbPointerEvent:
        return skip(client.fd, sizeof(rfbPointerEventMsg) - 1);
    case 6: { // ClientCutText: padding, length, text
        uint8_t header[7];
        return receive(client.fd, header, sizeof header)
            && skip(client.fd,
                uint32_t(header[3]) << 24 | header[4] << 16 | header[5] << 8 | header[6]);
    }
    default:
        return fail("sent message type " + std::to_string(type));
    }
}

bool UpdateServer::setPixelFormat(Client& client)
{
    rfbSetPixelFormatMsg msg;
    if (!receive(client.fd, reinterpret_cast<uint8_t*>(&msg) + 1, sizeof msg - 1))
        return false;
    client.format = fromWire(msg.format);
    if (const std::string reason = unsupportedReason(client.format); !reason.empty())
        return fail(reason);
    std::lock_guard lock(m_mutex);
    m_clientFormat = describe(client.format);
    return true;
}

bool UpdateServer::setEncodings(Client& client)
{
    uint8_t header[3];
    if (!receive(client.fd, header, sizeof header))
        return false;
    const int count = header[1] << 8 | header[2];
    const uint32_t wanted = encodingNumber(m_encoding);
    client.offersEncoding = false;
    for (int i = 0; i < count; ++i) {
        uint32_t encoding;
        if (!receive(client.fd, &encoding, sizeof encoding))
            return false;
        client.offersEncoding = client.offersEncoding || ntohl(encoding) == wanted;
    }
    return true;
}

bool UpdateServer::sendUpdate(Client& client)
{
    if (!client.offersEncoding)
        return fail(std::string("does not offer ") + encodingName(m_encoding));
    const Encoding encoding = client.pictureSent ? m_encoding.load() : Encoding::Raw;
    const Frame update = frame(encoding, client.format);
    if (!transmit(client.fd, update->data(), update->size()))
        return false;
    if (client.pictureSent)
        ++m_served;
    client.pictureSent = true;
    return true;
}

UpdateServer::Frame UpdateServer::frame(Encoding encoding, const rfbPixelFormat& format)
{
    std::lock_guard lock(m_mutex);
    Frame& frame = m_frames[{ encoding, formatKey(format) }];
    if (!frame)
        frame = std::make_shared<const std::vector<uint8_t>>(
            desktopUpdate(m_desktop, encoding, wirePixels(format)).bytes);
    return frame;
}
