// trevalo-snapshot through VNC Authentication against real servers on loopback, the password
// taken from a vncpasswd file, from the store (written by trevalo-servers), typed at the
// terminal prompt, or read from standard input with no terminal; and refused when it is wrong.
#include "pty_session.h"
#include "scratch_dir.h"
#include "snapshot_runner.h"
#include "vnc_servers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace std::chrono_literals;

namespace {

constexpr const char* serverPassword = "opensesame"; // vncpasswd keeps the first 8

enum class Server { Xvnc, X11vnc };

const char* serverName(Server server)
{
    return server == Server::Xvnc ? "Xvnc" : "X11vnc";
}

void PrintTo(Server server, std::ostream* os)
{
    *os << serverName(server);
}

class VncAuthTest : public testing::Test {
protected:
    ScratchDir scratch;
    std::string rightFile = scratch.file("right.passwd");
    std::string wrongFile = scratch.file("wrong.passwd");
    std::string png = scratch.file("desktop.png");

    void SetUp() override
    {
        // The store of this test alone, empty unless the test fills it.
        setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
        writeVncPasswordFile(rightFile, serverPassword);
        writeVncPasswordFile(wrongFile, "notright");
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::unique_ptr<VncServer> start(Server kind)
    {
        VncServerOptions options { .screen = { 320, 200, 24 }, .passwordFile = rightFile };
        if (kind == Server::Xvnc)
            return std::make_unique<XvncServer>(options, scratch.path());
        return std::make_unique<X11vncServer>(options, scratch.path());
    }

    std::vector<std::string> snapshotArgs(const std::vector<std::string>& viewerArgs) const
    {
        std::vector<std::string> args = { "--out", png, "--timeout", "20" };
        args.insert(args.end(), viewerArgs.begin(), viewerArgs.end());
        return args;
    }

    // trevalo-snapshot on a terminal of its own, where a prompt would show.
    PtySession startOnTerminal(const std::vector<std::string>& viewerArgs) const
    {
        std::vector<std::string> args = snapshotArgs(viewerArgs);
        args.insert(args.begin(), TREVALO_SNAPSHOT);
        return PtySession::program(std::move(args));
    }
};

class VncAuthWithFileTest : public VncAuthTest, public testing::WithParamInterface<Server> { };

TEST_P(VncAuthWithFileTest, TheRightPasswordFileConnects)
{
    std::unique_ptr<VncServer> server = start(GetParam());
    SnapshotRun run = runSnapshot(snapshotArgs({ "-passwd", rightFile, server->target() }));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": VNC authentication succeeded\n"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_P(VncAuthWithFileTest, AWrongPasswordFails)
{
    std::unique_ptr<VncServer> server = start(GetParam());
    SnapshotRun run = runSnapshot(snapshotArgs({ "-passwd", wrongFile, server->target() }));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(": VNC authentication failed\n"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

// The same exchange in RFB 3.8, chosen in the settings: the server's own reason comes with a
// failure.
TEST_P(VncAuthWithFileTest, Protocol38ConnectsAndNamesTheServersReasonOnFailure)
{
    std::filesystem::create_directories(scratch.file("config/cascade"));
    std::ofstream(scratch.file("config/cascade/settings.ini"))
        << "[" TREVALO_APP_ID "]\nprotocol=3.8\n";
    std::unique_ptr<VncServer> server = start(GetParam());

    SnapshotRun run = runSnapshot(snapshotArgs({ "-passwd", rightFile, server->target() }));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("using protocol version 3.8\n"), std::string::npos) << run.output;

    run = runSnapshot(snapshotArgs({ "-passwd", wrongFile, server->target() }));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(": VNC authentication failed\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(": The server says: "), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Servers, VncAuthWithFileTest,
    testing::Values(Server::Xvnc, Server::X11vnc),
    [](const testing::TestParamInfo<Server>& info) { return serverName(info.param); });

TEST_F(VncAuthTest, AStoredPasswordConnectsWithoutAPrompt)
{
    std::unique_ptr<VncServer> server = start(Server::Xvnc);
    ChildProcess store(SpawnOptions {
        .argv = { TREVALO_SERVERS, "add", server->target(), "--password-file", rightFile } });
    ASSERT_EQ(store.waitForExit(10s), 0) << store.output();

    PtySession snapshot = startOnTerminal({ server->target() });
    EXPECT_EQ(snapshot.finish(), 0) << snapshot.output();
    EXPECT_EQ(snapshot.output().find("Password:"), std::string::npos) << snapshot.output();
    EXPECT_NE(snapshot.output().find("VNC authentication succeeded"), std::string::npos);
}

TEST_F(VncAuthTest, ThePromptTakesATypedPassword)
{
    std::unique_ptr<VncServer> server = start(Server::Xvnc);
    PtySession snapshot = startOnTerminal({ server->target() });
    ASSERT_TRUE(snapshot.waitFor("Password: ", 20s)) << snapshot.output();
    snapshot.type(std::string(serverPassword) + "\n");
    EXPECT_EQ(snapshot.finish(), 0) << snapshot.output();
    EXPECT_NE(snapshot.output().find("Unable to find password for server=" + server->target()),
        std::string::npos);
    EXPECT_NE(snapshot.output().find("VNC authentication succeeded"), std::string::npos);
    EXPECT_EQ(snapshot.output().find(serverPassword), std::string::npos) << "echoed";
}

// Run with no terminal (a session of its own), as getpass does: standard input.
TEST_F(VncAuthTest, WithoutATerminalThePasswordComesFromStandardInput)
{
    std::unique_ptr<VncServer> server = start(Server::Xvnc);
    std::vector<std::string> argv = snapshotArgs({ server->target() });
    argv.insert(argv.begin(), { "setsid", "--wait", TREVALO_SNAPSHOT });
    ChildProcess snapshot(
        SpawnOptions { .argv = argv, .stdinText = std::string(serverPassword) + "\n" });
    EXPECT_EQ(snapshot.waitForExit(30s), 0) << snapshot.output();
    EXPECT_NE(snapshot.output().find("VNC authentication succeeded"), std::string::npos)
        << snapshot.output();
    EXPECT_TRUE(std::filesystem::exists(png));
}

} // namespace
