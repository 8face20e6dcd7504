// The console start: when the console is the screen, and the terminal kept quiet while the
// picture is up (on a pseudo-terminal, which stands for the box's tty here).
#include "SdlConsole.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace {

struct ConsoleCase {
    const char* name;
    const char* display;
    const char* wayland;
    const char* driver;
    bool bConsole;
};

// ctest lists the case by its name, not by a dump of its bytes.
void PrintTo(const ConsoleCase& test, std::ostream* os)
{
    *os << test.name;
}

class SdlOnConsoleTest : public testing::TestWithParam<ConsoleCase> { };

void setOrUnset(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST_P(SdlOnConsoleTest, OnlyWithoutADisplayOrAChosenDriver)
{
    const ConsoleCase& test = GetParam();
    setOrUnset("DISPLAY", test.display);
    setOrUnset("WAYLAND_DISPLAY", test.wayland);
    setOrUnset("SDL_VIDEODRIVER", test.driver);
    EXPECT_EQ(SdlOnConsole(), test.bConsole);
}

INSTANTIATE_TEST_SUITE_P(Cases, SdlOnConsoleTest,
    testing::Values(ConsoleCase { "Nothing", nullptr, nullptr, nullptr, true },
        ConsoleCase { "EmptyDisplay", "", nullptr, nullptr, true },
        ConsoleCase { "X", ":0", nullptr, nullptr, false },
        ConsoleCase { "Wayland", nullptr, "wayland-0", nullptr, false },
        ConsoleCase { "ChosenDriver", nullptr, nullptr, "offscreen", false }),
    [](const testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

TEST(SdlConsoleQuiet, TurnsEchoOffAndRestoresItWithoutWhatWasTypedMeanwhile)
{
    int master = -1, terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios before {};
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    {
        const SdlConsoleQuiet quiet(terminal);
        termios during {};
        ASSERT_EQ(tcgetattr(terminal, &during), 0);
        EXPECT_FALSE(during.c_lflag & (ECHO | ICANON));
        ASSERT_EQ(write(master, "ok\n", 3), 3);
        // Arrived at the terminal before the guard goes.
        pollfd typed { terminal, POLLIN, 0 };
        ASSERT_EQ(poll(&typed, 1, 5000), 1);
    }
    termios after {};
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // The keys meant for the viewer do not reach the shell that comes after it.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char typed[8];
    EXPECT_LT(read(terminal, typed, sizeof typed), 0);
    close(terminal);
    close(master);
}

} // namespace
