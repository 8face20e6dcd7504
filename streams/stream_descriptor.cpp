#include "stream_descriptor.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr timespec kRetryPause { 1, 0 };

} // namespace

bool takesBytesAtOnce(int fd)
{
    pollfd out { fd, POLLOUT, 0 };
    return poll(&out, 1, 0) == 1 && out.revents == POLLOUT;
}

bool reachTheSameReader(int fd, int otherFd)
{
    struct stat one;
    struct stat other;
    return fstat(fd, &one) == 0 && fstat(otherFd, &other) == 0 && one.st_dev == other.st_dev
        && one.st_ino == other.st_ino;
}

bool isTerminal(int fd)
{
    return isatty(fd) == 1;
}

void StreamDescriptor::lookAgainIfNeeded()
{
    if (!m_known || m_kind == Kind::Terminal) {
        lookAgain();
    }
}

void StreamDescriptor::lookAgain()
{
    struct stat file;
    if (fstat(m_fd, &file) != 0) {
        m_known = false;
        return;
    }
    if (m_known && file.st_dev == m_device && file.st_ino == m_inode) {
        return;
    }
    if (m_terminal >= 0) {
        close(m_terminal);
        m_terminal = -1;
    }
    m_known = true;
    m_device = file.st_dev;
    m_inode = file.st_ino;
    m_kind = S_ISFIFO(file.st_mode) ? Kind::Pipe
        : S_ISSOCK(file.st_mode)    ? Kind::Socket
        : isTerminal(m_fd)          ? Kind::Terminal
                                    : Kind::Other;
    char path[256];
    if (m_kind == Kind::Terminal && ttyname_r(m_fd, path, sizeof path) == 0) {
        m_terminal = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
}

ssize_t StreamDescriptor::writeParts(std::string_view first, std::string_view second, bool waiting)
{
    iovec parts[2] = {
        { const_cast<char*>(first.data()), first.size() },
        { const_cast<char*>(second.data()), second.size() },
    };
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = second.empty() ? 1 : 2;
    switch (m_kind) {
    case Kind::Socket:
        // A socket whose reader has gone gives EPIPE and no signal.
        return sendmsg(m_fd, &message, MSG_NOSIGNAL | (waiting ? 0 : MSG_DONTWAIT));
    case Kind::Terminal:
        if (!waiting) {
            if (m_terminal < 0) {
                errno = EAGAIN;
                return -1;
            }
            return writev(m_terminal, parts, static_cast<int>(message.msg_iovlen));
        }
        [[fallthrough]];
    default:
        return writev(m_fd, parts, static_cast<int>(message.msg_iovlen));
    }
}

size_t StreamDescriptor::writeAtOnce(std::string_view first, std::string_view second)
{
    lookAgainIfNeeded();
    if (first.size() >= kMostInOneWrite) {
        first = first.substr(0, kMostInOneWrite);
        second = {};
    } else if (first.size() + second.size() > kMostInOneWrite) {
        second = second.substr(0, kMostInOneWrite - first.size());
    }
    const ssize_t written = writeParts(first, second, false);
    if (written > 0) {
        return static_cast<size_t>(written);
    }
    if (errno != EAGAIN && errno != EINTR) {
        m_known = false;
    }
    return 0;
}

void StreamDescriptor::writeWhenTaken(std::string_view bytes)
{
    lookAgainIfNeeded();
    while (!bytes.empty()) {
        pollfd out { m_fd, POLLOUT, 0 };
        const int ready = poll(&out, 1, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready != 1 || out.revents != POLLOUT) {
            nanosleep(&kRetryPause, nullptr);
            lookAgain();
            continue;
        }
        const ssize_t written
            = writeParts(bytes.substr(0, std::min(bytes.size(), kMostInOneWrite)), {}, true);
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
        } else if (errno != EINTR && errno != EAGAIN) {
            nanosleep(&kRetryPause, nullptr);
            lookAgain();
        }
    }
}

bool StreamDescriptor::leadsToTerminal()
{
    if (!m_known) {
        lookAgain();
    }
    return m_kind == Kind::Terminal;
}

void StreamDescriptor::forget()
{
    m_known = false;
}
