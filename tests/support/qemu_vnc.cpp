#include "qemu_vnc.h"

#include "listen_wait.h"

#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr auto kStartTimeout = 30s;
constexpr const char* kQemu = "qemu-system-x86_64";

// True when nothing listens on 127.0.0.1:port now (QEMU takes a display number, not a port).
bool portFree(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// One exchange with QEMU's machine monitor (QMP): a command, then its answer's line.
class Monitor {
public:
    explicit Monitor(const std::string& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot reach QEMU's monitor at " + path);
        line(); // the greeting
        command(R"({"execute": "qmp_capabilities"})");
    }
    ~Monitor() { close(m_fd); }

    // Sends command and returns the answer (events before it are skipped).
    std::string command(const std::string& command)
    {
        const std::string text = command + "\n";
        if (write(m_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write to QEMU's monitor");
        for (;;) {
            std::string answer = line();
            if (answer.find("\"event\"") == std::string::npos)
                return answer;
        }
    }

private:
    std::string line()
    {
        std::string text;
        char c;
        while (read(m_fd, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }

    int m_fd = -1;
};

// A binary PPM (P6) of 8-bit channels, reduced to RGB565 by keeping the top bits.
Rgb565Image readPpmAsRgb565(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    file >> magic >> width >> height >> max;
    file.get();
    if (magic != "P6" || max != 255 || width <= 0 || height <= 0)
        throw std::runtime_error(path + " is not an 8-bit binary PPM");
    Rgb565Image image { width, height, {} };
    image.pixels.reserve(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i) {
        unsigned char rgb[3];
        if (!file.read(reinterpret_cast<char*>(rgb), 3))
            throw std::runtime_error(path + " ends early");
        image.pixels.push_back(
            static_cast<uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3));
    }
    return image;
}

} // namespace

bool QemuVncServer::available(std::string* why)
{
    for (const char* dir : { "/usr/bin/", "/usr/local/bin/" })
        if (access((std::string(dir) + kQemu).c_str(), X_OK) == 0)
            return true;
    *why = std::string(kQemu) + " is not installed (Debian's qemu-system-x86)";
    return false;
}

QemuVncServer::QemuVncServer(const std::string& logDir)
    : m_dir(logDir)
    , m_monitor(logDir + "/qmp.sock")
{
    const std::string painted = logDir + "/debugcon.log";
    // Display numbers far above the X servers', one after another until one is free: another
    // test may take a port between the check and QEMU's listen, which then fails at once.
    for (int display = 300 + getpid() % 200; !m_qemu; ++display) {
        if (!portFree(5900 + display))
            continue;
        unlink(painted.c_str());
        m_qemu = std::make_unique<ChildProcess>(SpawnOptions {
            .argv = { kQemu, "-nodefaults", "-machine", "accel=kvm:tcg", "-m", "32", "-vga", "std",
                "-display", "none", "-vnc",
                "127.0.0.1:" + std::to_string(display) + ",lossy=on,non-adaptive=on", "-drive",
                "file=" TREVALO_PHOTO_BOOT ",format=raw,if=ide,snapshot=on", "-debugcon",
                "file:" + painted, "-qmp", "unix:" + m_monitor + ",server=on,wait=off" },
            .stderrPath = logDir + "/qemu.log" });
        m_display = display;
        if (!waitUntilListening(port(), *m_qemu, kStartTimeout)) {
            if (m_qemu->running() || display > 600)
                throw std::runtime_error("QEMU does not listen: " + fileText(logDir + "/qemu.log"));
            m_qemu.reset();
        }
    }
    for (auto end = std::chrono::steady_clock::now() + kStartTimeout; fileText(painted) != "D";
         std::this_thread::sleep_for(50ms)) {
        if (std::chrono::steady_clock::now() > end || !m_qemu->running())
            throw std::runtime_error("the guest did not paint its picture");
    }
}

Rgb565Image QemuVncServer::screenshot() const
{
    const std::string path = m_dir + "/screendump.ppm";
    const std::string answer = Monitor(m_monitor).command(
        R"({"execute": "screendump", "arguments": {"filename": ")" + path + R"("}})");
    if (answer.find("\"return\"") == std::string::npos)
        throw std::runtime_error("screendump failed: " + answer);
    return readPpmAsRgb565(path);
}
