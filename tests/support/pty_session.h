// A child process on a new pseudo-terminal that is its controlling terminal and its standard
// streams, so that a test can answer a prompt on /dev/tty as a user at the keyboard would.
// The terminal turns each line end of the output into "\r\n". One thread; header only.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PtySession {
public:
    // Forks; the child runs body on the terminal and exits with its result.
    explicit PtySession(const std::function<int()>& body)
    {
        m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid < 0)
            throw std::runtime_error("forkpty failed");
        if (m_pid == 0) {
            const int status = body();
            fflush(nullptr);
            _exit(status);
        }
    }
    // Runs the program argv[0] (a path) with its arguments on the terminal.
    static PtySession program(std::vector<std::string> argv)
    {
        return PtySession([argv] {
            std::vector<char*> pointers;
            for (const std::string& arg : argv)
                pointers.push_back(const_cast<char*>(arg.c_str()));
            pointers.push_back(nullptr);
            execv(pointers[0], pointers.data());
            return 127;
        });
    }

    ~PtySession()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_master);
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads output until it holds text; false when the time is up or the child closed first.
    bool waitFor(
        const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || readSome(static_cast<int>(left.count())) == Read::Closed)
                return false;
        }
        return true;
    }

    void type(const std::string& text)
    {
        if (write(m_master, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("writing to the terminal failed");
    }

    // Collects the rest of the output and the child's exit status (-1 unless it exited).
    void sendSignal(int signal) { kill(m_pid, signal); }

    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline && readSome(100) != Read::Closed) { }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& output() const { return m_output; }

private:
    enum class Read { Data, Nothing, Closed };

    // Closed once the child's side is gone (read gives EIO).
    Read readSome(int timeoutMs)
    {
        pollfd fd { m_master, POLLIN, 0 };
        if (poll(&fd, 1, timeoutMs) <= 0)
            return Read::Nothing;
        char chunk[256];
        const ssize_t n = read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            return n < 0 && errno == EINTR ? Read::Nothing : Read::Closed;
        m_output.append(chunk, static_cast<size_t>(n));
        return Read::Data;
    }

    pid_t m_pid = -1;
    int m_master = -1;
    std::string m_output;
};
