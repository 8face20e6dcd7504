#include "sockets.h"

#include "args.h"
#include "connect_outcome.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

bool errorMessageFromReadExact;
int setupTimeoutMs;
std::atomic<ReadWaitHook> readWaitHook { nullptr };

void resetTransportSettings()
{
    errorMessageFromReadExact = true;
    setupTimeoutMs = 30000;
}

namespace {

// The settings start at their defaults, which resetTransportSettings alone states.
[[maybe_unused]] const bool settingsAtDefaults = (resetTransportSettings(), true);

// The socket that ShutdownConnection ended, or -1. Written from a signal handler, so it must be
// a lock-free atomic.
std::atomic<int> shutDownSock { -1 };
static_assert(std::atomic<int>::is_always_lock_free);

// Set only during connection set-up, before the communication thread starts.
RecordLayer* recordLayer = nullptr;

// Both threads write client messages; one lock per WriteExact keeps each message whole.
std::mutex writeMutex;

// The connection being opened or in use, so that another thread can end it even inside
// connect; aborted until AllowConnection, so that an abort before the socket exists holds too.
// Changed under the mutex; atomic, so that a signal handler may read it without the lock.
std::mutex connectionMutex;
std::atomic<int> currentSock { -1 };
bool connectionAborted = false;

bool isShutDown(int sock)
{
    return sock == shutDownSock.load();
}

void reportSystemError(const char* text)
{
    fprintf(stderr, "%s%s: %s\n", programName, text, systemReason(errno).c_str());
}

bool setTransferTimeout(int sock, int ms)
{
    timeval timeout { ms / 1000, (ms % 1000) * 1000 };
    return setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0
        && setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

// Reports the failed call (unless the connection was aborted on purpose), closes the socket
// and gives the failure result; errno stays the failed call's.
int abandonSocket(int sock, const char* text)
{
    const int error = errno;
    if (!ConnectionAborted())
        reportSystemError(text);
    CloseConnection(sock);
    errno = error;
    return -1;
}

// Makes sock the current connection; false when the connection was aborted already.
bool publishConnection(int sock)
{
    std::lock_guard lock(connectionMutex);
    if (connectionAborted)
        return false;
    currentSock = sock;
    return true;
}

// Reports a transfer that moved nothing (moved <= 0), unless the connection was shut down on
// purpose: a system error always, the peer's close as "<closedVerb> failed" when closedVerb is
// given. Gives false, the transfer's result.
bool transferFailed(int sock, ssize_t moved, const char* errorText, const char* closedVerb)
{
    if (isShutDown(sock)) {
        return false;
    }
    if (moved < 0) {
        reportSystemError(errorText);
    } else if (closedVerb) {
        fprintf(stderr, "%s: %s failed\n", programName, closedVerb);
    }
    return false;
}

// Repeats transfer(bytes done so far), starting with done bytes, until n bytes have moved; a
// failure is reported as transferFailed says.
template<class Transfer>
bool transferExact(
    int sock, int n, Transfer transfer, const char* errorText, const char* closedVerb, int done = 0)
{
    int total = done;
    while (total < n) {
        ssize_t moved = transfer(total);
        if (moved <= 0) {
            return transferFailed(sock, moved, errorText, closedVerb);
        }
        total += static_cast<int>(moved);
    }
    return true;
}

// Whether a wait for the server is next: nothing on the socket, nor in the record layer.
bool nothingToRead(int sock)
{
    char byte;
    return (!recordLayer || !recordLayer->hasPending())
        && recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0
        && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// One recv into buf, through the record layer when there is one. With a hook set, a socket
// that holds nothing yet runs it before the wait.
ssize_t receive(int sock, char* buf, int n)
{
    if (recordLayer) {
        if (const ReadWaitHook hook = readWaitHook.load(); hook && nothingToRead(sock))
            hook();
        return recordLayer->receive(buf, static_cast<size_t>(n));
    }
    if (const ReadWaitHook hook = readWaitHook.load()) {
        const ssize_t received = recv(sock, buf, n, MSG_DONTWAIT);
        if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return received;
        }
        hook();
    }
    return recv(sock, buf, n, 0);
}

const char* readClosedVerb()
{
    return errorMessageFromReadExact ? "read" : nullptr;
}

// The bytes received from the connection ahead of ReadExact, so that the many small fields of
// RRE and Hextile cost no system call each. Filled during the set-up by the thread that
// connects, then used only by the communication thread, which starts after that one has been
// joined.
struct ReadAhead {
    int sock = -1;
    int start = 0; // first byte not yet handed out
    int end = 0; // one past the last byte received
    uint64_t delivered = 0; // bytes handed out by ReadExact since the connection was attached
    char bytes[readAheadBytes];

    int buffered() const { return end - start; }

    // Hands out up to n buffered bytes; gives how many.
    int take(char* out, int n)
    {
        const int count = std::min(n, buffered());
        memcpy(out, bytes + start, count);
        start += count;
        return count;
    }

    // One recv of as much as the socket holds, into the empty buffer.
    bool refill()
    {
        start = end = 0;
        const ssize_t received = receive(sock, bytes, readAheadBytes);
        if (received <= 0) {
            return transferFailed(sock, received, ": read", readClosedVerb());
        }
        end = static_cast<int>(received);
        return true;
    }
};

ReadAhead readAhead;

// The read-ahead of sock. A socket other than the last one read is another connection, whose
// buffer starts empty.
ReadAhead& readAheadOf(int sock)
{
    if (readAhead.sock != sock) {
        AttachConnection(sock);
    }
    return readAhead;
}

} // namespace

bool StringToIPAddr(const char* str, unsigned int* addr)
{
    *addr = inet_addr(str);
    if (*addr != INADDR_NONE) {
        return true;
    }
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(str, nullptr, &hints, &found) != 0) {
        return false;
    }
    *addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

int ConnectToTcpAddr(unsigned int addr, int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = addr;

    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        reportSystemError(": ConnectToTcpAddr: socket");
        return -1;
    }
    // A reused descriptor number must not inherit an earlier connection's shutdown.
    int previous = sock;
    shutDownSock.compare_exchange_strong(previous, -1);
    if (!publishConnection(sock)) {
        close(sock);
        return -1;
    }
    AttachConnection(sock);

    if (!setTransferTimeout(sock, setupTimeoutMs)) {
        return abandonSocket(sock, ": ConnectToTcpAddr: setsockopt");
    }
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        return abandonSocket(sock, ": ConnectToTcpAddr: connect");
    }
    // An abort just before connect found nothing to shut down: end the connection here.
    if (ConnectionAborted()) {
        errno = ECONNABORTED;
        return abandonSocket(sock, "");
    }
    int one = 1;
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0) {
        return abandonSocket(sock, ": ConnectToTcpAddr: setsockopt");
    }
    return sock;
}

bool ClearTransferTimeout(int sock)
{
    if (!setTransferTimeout(sock, 0)) {
        reportSystemError(": setsockopt");
        return false;
    }
    return true;
}

void AttachConnection(int sock)
{
    readAhead.sock = sock;
    readAhead.start = readAhead.end = 0;
    readAhead.delivered = 0;
}

int BufferedBytes(int sock)
{
    return readAhead.sock == sock ? readAhead.buffered() : 0;
}

uint64_t BytesRead(int sock)
{
    return readAhead.sock == sock ? readAhead.delivered : 0;
}

bool ReadExact(int sock, char* buf, int n)
{
    if (n <= 0) {
        return true;
    }
    // A stop ends the reading at once, even in the middle of bytes already here.
    if (isShutDown(sock)) {
        return false;
    }
    ReadAhead& ahead = readAheadOf(sock);
    const int done = ahead.take(buf, n);
    // Bulk data (Raw pixels) goes straight into the caller's memory, with no copy between.
    if (n >= readAheadBytes) {
        auto receiveMore = [&](int more) { return receive(sock, buf + more, n - more); };
        if (!transferExact(sock, n, receiveMore, ": read", readClosedVerb(), done)) {
            return false;
        }
        ahead.delivered += n;
        return true;
    }
    for (int total = done; total < n; total += ahead.take(buf + total, n - total)) {
        if (!ahead.refill()) {
            return false;
        }
    }
    ahead.delivered += n;
    return true;
}

bool WriteExact(int sock, const char* buf, int n)
{
    std::lock_guard lock(writeMutex);
    auto transmit = [&](int done) {
        const size_t left = static_cast<size_t>(n - done);
        return recordLayer ? recordLayer->transmit(buf + done, left)
                           : send(sock, buf + done, left, MSG_NOSIGNAL);
    };
    return transferExact(sock, n, transmit, ": write", "write");
}

void SetRecordLayer(RecordLayer* layer)
{
    recordLayer = layer;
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

void ShutdownConnection(int sock)
{
    shutDownSock.store(sock);
    shutdown(sock, SHUT_RDWR);
}

void AllowConnection()
{
    std::lock_guard lock(connectionMutex);
    connectionAborted = false;
}

void AbortConnection()
{
    std::lock_guard lock(connectionMutex);
    connectionAborted = true;
    ShutdownCurrentConnection();
}

void ShutdownCurrentConnection()
{
    const int sock = currentSock.load();
    if (sock >= 0)
        ShutdownConnection(sock);
}

bool ConnectionAborted()
{
    std::lock_guard lock(connectionMutex);
    return connectionAborted;
}

void CloseConnection(int sock)
{
    if (sock < 0)
        return;
    std::lock_guard lock(connectionMutex);
    if (currentSock == sock)
        currentSock = -1;
    close(sock);
}
