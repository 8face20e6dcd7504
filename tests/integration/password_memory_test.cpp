// A stored password does not stay in the memory of the trevalo program once it has connected:
// the program under Xvfb connects to Xvnc with VNC Authentication, the password stored with
// trevalo-servers, and trevalo-memscan (root, since the program is not dumpable) then reads the
// whole memory of the program for the clear password.
#include "child_process.h"
#include "memory_scan.h"
#include "scratch_dir.h"
#include "vnc_servers.h"
#include "x_display.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Eight characters, all of which count, that nothing else in the program holds.
constexpr const char* kPassword = "Zq8#vM2k";

TEST(PasswordMemory, TheClearStoredPasswordIsGoneOnceTheProgramHasConnected)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "reading the memory of a process that is not dumpable takes root";
    ScratchDir scratch;
    const std::string passwordFile = scratch.file("passwd");
    writeVncPasswordFile(passwordFile, kPassword);
    XvncServer server(VncServerOptions { .screen = { 640, 480, 24 }, .passwordFile = passwordFile },
        scratch.path().string());
    const std::string home = "XDG_CONFIG_HOME=" + scratch.path().string();
    ChildProcess store(SpawnOptions {
        .argv = { TREVALO_SERVERS, "add", server.target(), "--password-file", passwordFile },
        .env = { home } });
    ASSERT_EQ(store.waitForExit(10s), 0) << store.output();

    XvfbDisplay tv({ 1280, 720, 24 }, scratch.path().string());
    ChildProcess trevalo(SpawnOptions { .argv = { TREVALO, server.target() },
        .env = { "DISPLAY=" + tv.name(), home },
        .stderrPath = scratch.file("trevalo.err") });
    // The line comes once the desktop is shown, the password long used.
    ASSERT_TRUE(trevalo.waitForOutput("Setup video scaler OK", 20s))
        << std::ifstream(scratch.file("trevalo.err")).rdbuf();

    // The scan reads the program's memory: the server's name on its command line is there.
    const auto [named, where] = scanMemory(TREVALO_MEMSCAN, trevalo.pid(), server.target());
    ASSERT_EQ(named, 0) << where;
    const auto [found, places] = scanMemory(TREVALO_MEMSCAN, trevalo.pid(), kPassword);
    EXPECT_EQ(found, 1) << places;
}

} // namespace
