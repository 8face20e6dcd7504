#include "sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

bool setTransferTimeout(int sock, int ms)
{
    timeval timeout { ms / 1000, (ms % 1000) * 1000 };
    return setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0
        && setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

// Reports the failed call (unless the stream was aborted on purpose), closes the socket and
// gives the failure result; errno stays the failed call's.
int abandonSocket(Stream& stream, const Reporter& report, const char* text)
{
    const int error = errno;
    if (!stream.aborted())
        report.systemError(text, error);
    stream.close();
    errno = error;
    return -1;
}

} // namespace

bool StringToIPAddr(const char* str, unsigned int* addr)
{
    *addr = inet_addr(str);
    if (*addr != INADDR_NONE)
        return true;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(str, nullptr, &hints, &found) != 0)
        return false;
    *addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

int ConnectToTcpAddr(
    Stream& stream, const Reporter& report, unsigned int addr, int port, int timeoutMs)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = addr;

    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        report.systemError(": ConnectToTcpAddr: socket", errno);
        return -1;
    }
    // Made the stream's first, so that a stop from another thread can end the connect.
    if (!stream.open(sock)) {
        close(sock);
        return -1;
    }
    if (!setTransferTimeout(sock, timeoutMs))
        return abandonSocket(stream, report, ": ConnectToTcpAddr: setsockopt");
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        return abandonSocket(stream, report, ": ConnectToTcpAddr: connect");
    // A stop just before connect found nothing to shut down: end the connection here.
    if (stream.aborted()) {
        errno = ECONNABORTED;
        return abandonSocket(stream, report, "");
    }
    int one = 1;
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0)
        return abandonSocket(stream, report, ": ConnectToTcpAddr: setsockopt");
    return sock;
}

bool ClearTransferTimeout(int sock, const Reporter& report)
{
    if (!setTransferTimeout(sock, 0)) {
        report.systemError(": setsockopt", errno);
        return false;
    }
    return true;
}

bool SameMachine(int sock)
{
    sockaddr_in peer {};
    sockaddr_in local {};
    socklen_t length = sizeof(sockaddr_in);
    getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length);
    getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length);
    return peer.sin_addr.s_addr == local.sin_addr.s_addr;
}
