// Where a test's OutputStreams write: a pipe that nobody reads until the test reads it, or a
// pseudo-terminal that the test pauses and resumes as a user does with Ctrl-S and Ctrl-Q. Both
// ends stay open for the rest of the process, since streams over them live that long. One thread;
// header only.
#pragma once

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

class StreamSink {
public:
    virtual ~StreamSink() = default;

    // The end the streams write to, and the one the sink is read from.
    int fd() const { return m_writeEnd; }
    int readEnd() const { return m_readEnd; }
    // From now on the sink takes nothing more than it holds room for (a pipe's nature).
    virtual void stall() { }
    // It takes bytes again once they are read.
    virtual void release() { }

    // Reads until what was read holds text, or at least bytes, for up to 20 s; returns all that
    // was read.
    std::string readUntil(const std::string& text)
    {
        return readWhile([&] { return m_read.find(text) == std::string::npos; });
    }
    std::string readAtLeast(size_t bytes)
    {
        return readWhile([&] { return m_read.size() < bytes; });
    }

    // Bytes written and not read yet.
    int unread() const
    {
        int bytes = 0;
        ioctl(m_readEnd, FIONREAD, &bytes);
        return bytes;
    }

protected:
    template<typename More>
    std::string readWhile(More more)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (more() && std::chrono::steady_clock::now() < deadline) {
            pollfd in { m_readEnd, POLLIN, 0 };
            char bytes[4096];
            if (poll(&in, 1, 100) == 1) {
                const ssize_t n = read(m_readEnd, bytes, sizeof bytes);
                if (n > 0) {
                    m_read.append(bytes, static_cast<size_t>(n));
                }
            }
        }
        return m_read;
    }

    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::string m_read;
};

// A pipe of one page: once it holds a write, poll finds no room until it is read.
class PipeSink : public StreamSink {
public:
    PipeSink()
    {
        int ends[2];
        if (pipe(ends) != 0 || fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0)
            throw std::runtime_error("no pipe");
        m_readEnd = ends[0];
        m_writeEnd = ends[1];
    }

    // Fills the page to the last byte, so that a write in the blocking way would wait; returns
    // how many filler bytes the reader will find first.
    size_t fill()
    {
        const int flags = fcntl(m_writeEnd, F_GETFL);
        fcntl(m_writeEnd, F_SETFL, flags | O_NONBLOCK);
        size_t filled = 0;
        while (write(m_writeEnd, "f", 1) == 1)
            ++filled;
        fcntl(m_writeEnd, F_SETFL, flags);
        return filled;
    }
};

// A pseudo-terminal whose output is passed on as written (no "\r\n" for a line end), with
// Ctrl-S and Ctrl-Q pausing and resuming it.
class TerminalSink : public StreamSink {
public:
    TerminalSink()
    {
        if (openpty(&m_readEnd, &m_writeEnd, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("no pseudo-terminal");
        termios modes;
        tcgetattr(m_writeEnd, &modes);
        modes.c_oflag &= ~OPOST;
        modes.c_iflag |= IXON;
        modes.c_lflag &= ~ECHO;
        tcsetattr(m_writeEnd, TCSANOW, &modes);
    }

    void stall() override
    {
        type("\x13");
        // The terminal takes the key in its own time; paused, it reports no room.
        for (int i = 0; i < 2000 && writable(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (writable())
            throw std::runtime_error("Ctrl-S did not pause the terminal");
    }

    void release() override { type("\x11"); }

private:
    void type(const char* key)
    {
        if (write(m_readEnd, key, 1) != 1)
            throw std::runtime_error("typing failed");
    }

    bool writable() const
    {
        pollfd out { m_writeEnd, POLLOUT, 0 };
        return poll(&out, 1, 0) == 1 && out.revents == POLLOUT;
    }
};
