#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace std::chrono_literals;

namespace {

constexpr auto kTermGrace = 5s;
constexpr auto kPollStep = 10ms;
// How long output may trail the end of the child that wrote it.
constexpr auto kOutputDrainGrace = 1s;

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    return { fds[0], fds[1] };
}

// The parent's environment with the overrides, built before fork: the child may only make
// async-signal-safe calls.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
        std::string_view name = text.substr(0, text.find('=') + 1);
        bool overridden = false;
        for (const std::string& o : overrides)
            overridden = overridden || o.starts_with(name);
        if (!overridden)
            merged.emplace_back(text);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void execChild(pid_t parent, const Pipe& in, int stdoutFd, int stderrFd,
    bool newSession, char** argv, char** envp, int reportFd)
{
    // Die with the test process, and lead a process group so that teardown reaches helpers the
    // child starts itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (newSession)
        setsid(); // leads its group too
    else
        setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    dup2(in.read, STDIN_FILENO);
    dup2(stdoutFd, STDOUT_FILENO);
    dup2(stderrFd, STDERR_FILENO);
    execvpe(argv[0], argv, envp);
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// The signals that pid catches, from the SigCgt line of its status (bit n - 1 for signal n).
uint64_t caughtSignals(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

} // namespace

ChildProcess::ChildProcess(const SpawnOptions& options)
    : m_name(options.argv.at(0))
{
    // A child that closes its input early must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int stderrFd = -1;
    if (!options.stderrPath.empty()) {
        stderrFd
            = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (stderrFd < 0)
            throw std::runtime_error(options.stderrPath + ": " + std::strerror(errno));
    }
    std::vector<std::string> args = options.argv;
    std::vector<std::string> env = mergedEnvironment(options.env);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    Pipe in = makePipe(), out = makePipe(), report = makePipe();

    pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0)
        execChild(parent, in, options.stdoutFd >= 0 ? options.stdoutFd : out.write,
            options.stderrFd >= 0 ? options.stderrFd : (stderrFd >= 0 ? stderrFd : out.write),
            options.newSession, argv.data(), envp.data(), report.write);

    int forkError = errno;
    close(in.read);
    close(out.write);
    close(report.write);
    if (stderrFd >= 0)
        close(stderrFd);
    int execError = 0;
    bool execFailed = m_pid > 0 && read(report.read, &execError, sizeof execError) > 0;
    close(report.read);
    if (m_pid < 0 || execFailed) {
        close(in.write);
        close(out.read);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        throw std::runtime_error(
            "cannot start " + m_name + ": " + std::strerror(execFailed ? execError : forkError));
    }
    // A pipe holds 64 KiB, far more than any input a test passes.
    if (!options.stdinText.empty()) {
        ssize_t ignored = write(in.write, options.stdinText.data(), options.stdinText.size());
        (void)ignored;
    }
    close(in.write);
    m_reader = std::thread(&ChildProcess::readOutput, this, out.read);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        if (running()) {
            kill(-m_pid, SIGTERM);
            waitForExit(kTermGrace);
        }
        // Also ends whatever the child left behind in its group.
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_stopReading = true;
    if (m_reader.joinable())
        m_reader.join();
}

void ChildProcess::closeOutput()
{
    m_stopReading = true;
    if (m_reader.joinable())
        m_reader.join();
}

void ChildProcess::readOutput(int fd)
{
    char chunk[4096];
    while (!m_stopReading) {
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, 50) <= 0)
            continue;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard lock(m_mutex);
        m_output.append(chunk, n);
        m_outputChanged.notify_all();
    }
    close(fd);
    std::lock_guard lock(m_mutex);
    m_outputEnded = true;
    m_outputChanged.notify_all();
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_outputChanged.wait_for(lock, timeout, [&] {
        return m_output.find(text) != std::string::npos || m_outputEnded;
    }) && m_output.find(text) != std::string::npos;
}

std::string ChildProcess::output()
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_status) {
        // WNOWAIT leaves the child a zombie, so its process group stays reserved for teardown.
        siginfo_t info {};
        if (waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid)
            m_status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(kPollStep);
    }
    if (m_status) {
        std::unique_lock lock(m_mutex);
        m_outputChanged.wait_until(
            lock, deadline + kOutputDrainGrace, [&] { return m_outputEnded; });
    }
    return m_status;
}

bool ChildProcess::running()
{
    return !waitForExit(0ms);
}

bool ChildProcess::waitUntilCatching(int signal, std::chrono::milliseconds timeout)
{
    // The constructor returned after the exec, so the mask is the program's, not the test's.
    const uint64_t bit = uint64_t(1) << (signal - 1);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!(caughtSignals(m_pid) & bit)) {
        if (!running() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

void ChildProcess::sendSignal(int signal)
{
    kill(m_pid, signal);
}
