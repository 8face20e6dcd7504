// setup-figures: measures the connection set-up (connect to ServerInit) against TigerVNC's Xvnc
// on loopback and prints the figures; it asserts nothing. RFB 3.3 (protocol=3.3) and 3.8
// without security, and X509None, which the viewer takes where the server also offers None.
#include "rfbproto.h"
#include "scratch_dir.h"
#include "test_certificate.h"
#include "test_engine.h"
#include "vnc_servers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;

// One set-up in milliseconds, from a session's state made beforehand, or a negative figure
// when it failed. The certificate is trusted for the run.
double timeSetup(TestEngine& engine, const VncServer& server, const SessionConfig& config)
{
    engine.reset(config, { "127.0.0.1", server.port(), "" });
    const Clock::time_point start = Clock::now();
    const bool ready = ConnectToRFBServer(engine.s(), "127.0.0.1", server.port())
        && InitialiseRFBConnection(engine.s());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    engine.reset();
    return ready ? ms : -1;
}

void printFigures(const char* name, const VncServer& server, ProtocolChoice protocol)
{
    SessionConfig config;
    config.protocolChoice = protocol;
    TestEngine engine;
    engine.delegate.trust = [](const std::string&, const std::string&, const std::string&) {
        return CertificateAnswer::TrustOnce;
    };
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = timeSetup(engine, server, config);
        if (ms < 0) {
            std::printf("%-34s set-up failed\n", name);
            return;
        }
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%-34s median %6.2f ms   min %6.2f ms   max %6.2f ms   (%d runs)\n", name,
        runs[runs.size() / 2], runs.front(), runs.back(), kRuns);
}

} // namespace

int main()
{
    ScratchDir scratch;
    setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
    // The engine's messages would drown the figures.
    if (!freopen(scratch.file("engine.log").c_str(), "w", stderr))
        return 1;
    const TestCertificate certificate = makeSelfSignedCertificate(scratch.path(), "127.0.0.1");
    const ScreenGeometry screen { 1024, 768, 24 };
    XvncServer open({ .screen = screen,
                        .extraArgs = { "-SecurityTypes", "None,X509None", "-X509Cert",
                            certificate.certificatePath, "-X509Key", certificate.keyPath } },
        scratch.path());
    XvncServer noneOnly(
        { .screen = screen, .extraArgs = { "-SecurityTypes", "None" } }, scratch.path());

    std::printf("Set-up time against Xvnc on loopback, connect to ServerInit:\n");
    printFigures("RFB 3.3, None (protocol=3.3)", noneOnly, ProtocolChoice::Rfb33);
    printFigures("RFB 3.8, None", noneOnly, ProtocolChoice::Auto);
    printFigures("RFB 3.8, X509None", open, ProtocolChoice::Auto);
    return 0;
}
