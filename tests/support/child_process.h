// A child process for tests: started with fork and exec, its standard output captured, and
// always ended when the object goes, so that no server outlives a failed test. The child also
// gets SIGKILL when the test process itself dies. Not thread-safe: one thread owns the object.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct SpawnOptions {
    std::vector<std::string> argv {}; // argv[0] is looked up in PATH
    std::vector<std::string> env {}; // NAME=value entries added to the environment
    std::string stdinText {}; // the standard input (a pipe's worth at most), then its end
    std::string stderrPath {}; // file for the standard error stream; empty: into the output
    // Descriptors the child gets as its standard output or standard error in place of the
    // captured output (or stderrPath); the caller keeps them open.
    int stdoutFd = -1;
    int stderrFd = -1;
    // A session of its own, with no controlling terminal, as under a launcher or a service.
    bool newSession = false;
};

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const SpawnOptions& options);
    // Sends SIGTERM, waits a few seconds for the child to end, then SIGKILL.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    const std::string& name() const { return m_name; }

    // True once text has appeared in the captured output; false when the time passed or the
    // output ended without it.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // Everything captured so far.
    std::string output();

    // The exit status (128 + the signal number when a signal ended it), or none when the child
    // is still running after timeout. Once it has a status, output() holds all the child wrote
    // (unless something the child left running still holds its output open).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // True once the program has a handler of its own for signal; false when the time passed or
    // the child ended first.
    bool waitUntilCatching(int signal, std::chrono::milliseconds timeout);

    void sendSignal(int signal);
    // Stops reading the child's output and closes its reading end: the child's next write there
    // finds nobody to read it.
    void closeOutput();

private:
    void readOutput(int fd);

    std::string m_name;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::mutex m_mutex;
    std::condition_variable m_outputChanged;
    std::string m_output;
    bool m_outputEnded = false;
    std::atomic<bool> m_stopReading { false };
    std::thread m_reader;
};
