// The trevalo program's command line: checked before any display opens, the keymap name
// included.
#include "CommandLine.h"
#include "child_process.h"
#include "scratch_dir.h"
#include "server_name_cases.h"
#include "target_command.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing::ExitedWithCode;

TrevaloArguments check(std::vector<std::string> entries)
{
    entries.insert(entries.begin(), "trevalo");
    std::vector<char*> argv;
    for (std::string& entry : entries)
        argv.push_back(entry.data());
    return checkCommandLine(int(argv.size()), argv.data());
}

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, deathTestStyle()); }
};

TEST_F(CommandLineTest, AKeymapNoKeymapHasIsRefusedWithTheAcceptedNames)
{
    for (const char* name : { "Bogus", "mythtv", "" }) {
        EXPECT_EXIT(check({ "-m", name, "server:1" }), ExitedWithCode(1),
            "^trevalo: unknown keymap '" + std::string(name) + "' \\(accepted: MythTV, Web\\)\n$");
    }
}

TEST_F(CommandLineTest, KnownKeymapsPass)
{
    check({ "-m", "MythTV", "server:1" });
    // Only the first "-m" counts.
    EXPECT_EQ(check({ "-m", "Web", "-m", "Bogus", "server:1" }).viewer.target.hostname, "server");
}

class RefusedServerTest : public CommandLineTest,
                          public testing::WithParamInterface<RefusedServerName> { };

// Escapes what a death test's pattern would take for its own.
std::string literally(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A server named that is not host:display ends the program as the store refuses the name;
// only a line without a server opens the picker.
TEST_P(RefusedServerTest, EndsWithStatusOneAndTheReason)
{
    EXPECT_EXIT(check({ "-shared", GetParam().name }), ExitedWithCode(1),
        "^trevalo: " + literally(GetParam().reason) + "\n$");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedServerTest, testing::ValuesIn(kRefusedServerNames), refusedNameLabel);

TEST_F(CommandLineTest, TwoServersEndWithStatusOneAndNoServerOpensThePicker)
{
    EXPECT_EXIT(
        check({ "one:1", "two:2" }), ExitedWithCode(1), "^trevalo: more than one server given\n$");
    EXPECT_FALSE(check({ "-shared" }).viewer.serverGiven);
}

// "-kiosk" is the application's own, anywhere among the options; the viewer's parser never
// sees it.
TEST_F(CommandLineTest, KioskIsTheApplicationsOwnOption)
{
    const TrevaloArguments kiosk = check({ "-shared", "-kiosk", "server:1" });
    EXPECT_TRUE(kiosk.bKiosk);
    EXPECT_EQ(kiosk.viewer.target.hostname, "server");
    EXPECT_FALSE(check({ "server:1" }).bKiosk);
    EXPECT_TRUE(check({ "-kiosk" }).bKiosk);
}

// The real program, with no display to open: a usage error must not need one.
TEST(TrevaloCommandLineTest, UsageErrorsEndTheProgramWithoutADisplay)
{
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c : std::vector<Case> {
             { { "--help" },
                 "Trevalo 1.2\nusage: " TREVALO_PATH " [<options>] <host>:<display#>\n" },
             { { "-m", "Bogus", "server:1" }, "unknown keymap 'Bogus' (accepted: MythTV, Web)\n" },
             { { "localhost:84x" }, "display or port '84x' is not a number from 0 to 65535\n" },
             { { "host:" }, "no display number (give host:display)\n" },
             { { ":1" }, "empty host name\n" },
             { { "one:1", "two:2" }, "more than one server given\n" },
         }) {
        const ScratchDir scratch;
        std::vector<std::string> argv { TREVALO_PATH };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess trevalo({ .argv = targetCommand(argv),
            .env = { "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11",
                "XDG_CONFIG_HOME=" + scratch.path().string() } });
        EXPECT_EQ(trevalo.waitForExit(10s), 1) << c.args[0];
        EXPECT_NE(trevalo.output().find(c.says), std::string::npos) << trevalo.output();
        EXPECT_EQ(trevalo.output().find(": no display:"), std::string::npos) << trevalo.output();
    }
}

} // namespace
