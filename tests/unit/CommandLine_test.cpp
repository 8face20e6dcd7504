// The trevalo program's command line: checked before any display opens, the keymap name
// included.
#include "CommandLine.h"
#include "child_process.h"
#include "scratch_dir.h"
#include "target_command.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing::ExitedWithCode;

ViewerArguments check(std::vector<std::string> entries)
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
    EXPECT_EQ(check({ "-m", "Web", "-m", "Bogus", "server:1" }).target.hostname, "server");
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
         }) {
        const ScratchDir scratch;
        std::vector<std::string> argv { TREVALO_PATH };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess trevalo({ .argv = targetCommand(argv),
            .env = { "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11",
                "XDG_CONFIG_HOME=" + scratch.path().string() } });
        EXPECT_EQ(trevalo.waitForExit(10s), 1) << c.args[0];
        EXPECT_NE(trevalo.output().find(c.says), std::string::npos) << trevalo.output();
        EXPECT_EQ(trevalo.output().find("no display"), std::string::npos) << trevalo.output();
    }
}

} // namespace
