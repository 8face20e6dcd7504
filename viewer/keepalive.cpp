#include "keepalive.h"

#include "reporter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Probes start after 10 s of silence and come every 3 s; the link ends when nothing has come
// back for 30 s. Six probes lost in a row hardly ever happen on a link that loses 5 % each
// way; three would, about once in three hours of a quiet desktop.
constexpr int kIdleSeconds = 10;
constexpr int kProbeIntervalSeconds = 3;
constexpr int kProbeCount = 6;
// The same bound for data in flight: a round trip of 200 ms with loss fits many times.
constexpr unsigned kUnacknowledgedMs = 30 * 1000;

bool setInt(int sock, int level, int name, int value)
{
    return setsockopt(sock, level, name, &value, sizeof value) == 0;
}

} // namespace

bool KeepSessionAlive(int sock, const Reporter& report)
{
    const unsigned userTimeout = kUnacknowledgedMs;
    if (setInt(sock, SOL_SOCKET, SO_KEEPALIVE, 1)
        && setInt(sock, IPPROTO_TCP, TCP_KEEPIDLE, kIdleSeconds)
        && setInt(sock, IPPROTO_TCP, TCP_KEEPINTVL, kProbeIntervalSeconds)
        && setInt(sock, IPPROTO_TCP, TCP_KEEPCNT, kProbeCount)
        && setsockopt(sock, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) == 0)
        return true;
    report.say("keepalive: setsockopt: %s\n", strerror(errno));
    return false;
}
