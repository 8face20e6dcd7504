#include "netns_pair.h"

#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace {

bool run(const std::string& command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

NetnsPair::NetnsPair()
{
    if (geteuid() != 0) {
        m_reason = "needs root to create network namespaces";
        return;
    }
    // Names carry the process id, so tests running in parallel never share a pair.
    std::string id = std::to_string(getpid());
    m_client = "trevalo-c" + id;
    m_server = "trevalo-s" + id;
    m_clientIf = "tvc" + id;
    m_serverIf = "tvs" + id;
    const std::string& clientIf = m_clientIf;
    const std::string& serverIf = m_serverIf;
    bool made = run("ip netns add " + m_client) && run("ip netns add " + m_server)
        && run("ip link add " + clientIf + " netns " + m_client + " type veth peer name " + serverIf
            + " netns " + m_server)
        && run("ip -n " + m_client + " addr add " + clientAddress + "/24 dev " + clientIf)
        && run("ip -n " + m_server + " addr add " + serverAddress + "/24 dev " + serverIf)
        && run("ip -n " + m_client + " link set " + clientIf + " up")
        && run("ip -n " + m_server + " link set " + serverIf + " up")
        && run("ip -n " + m_client + " link set lo up")
        && run("ip -n " + m_server + " link set lo up");
    m_home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (!made || m_home < 0) {
        m_reason = "could not create network namespaces with ip netns";
    }
}

NetnsPair::~NetnsPair()
{
    if (m_home >= 0) {
        close(m_home);
    }
    if (!m_client.empty()) {
        run("ip netns del " + m_client);
        run("ip netns del " + m_server);
    }
}

bool NetnsPair::limitRate(const std::string& rate)
{
    // A burst of a few packets and room for a quarter of a second of queue, as a home router's
    // uplink has.
    auto limit = [&](const std::string& ns, const std::string& device) {
        return run("tc -n " + ns + " qdisc replace dev " + device + " root tbf rate " + rate
            + " burst 16kb latency 250ms");
    };
    return limit(m_client, m_clientIf) && limit(m_server, m_serverIf);
}

void NetnsPair::enter(const std::string& ns)
{
    int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    bool entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) {
        close(fd);
    }
    if (!entered) {
        throw std::runtime_error("NetnsPair: cannot enter " + ns);
    }
}

void NetnsPair::leave()
{
    if (setns(m_home, CLONE_NEWNET) != 0) {
        throw std::runtime_error("NetnsPair: cannot return to the test's namespace");
    }
}
