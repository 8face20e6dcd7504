#include "listen_wait.h"

#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTcpListenState = 0x0A;

// Reads the kernel's table of IPv4 sockets: "sl local_address rem_address st ...", addresses as
// hexadecimal "ADDR:PORT" with the address in host byte order.
bool isListening(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        size_t colon = local.find(':');
        if (colon == std::string::npos)
            continue;
        unsigned long address = std::stoul(local.substr(0, colon), nullptr, 16);
        int localPort = std::stoi(local.substr(colon + 1), nullptr, 16);
        bool loopbackOrAny = address == 0 || address == 0x0100007F;
        if (localPort == port && loopbackOrAny && std::stoi(state, nullptr, 16) == kTcpListenState)
            return true;
    }
    return false;
}

} // namespace

bool waitUntilListening(int port, ChildProcess& server, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isListening(port))
            return true;
        if (!server.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int unusedLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0)
        close(fd);
    if (!bound)
        throw std::runtime_error("no free port on loopback");
    return ntohs(address.sin_port);
}
