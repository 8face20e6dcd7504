#include "CascadePlatformSettings.h"
#include "CascadeScreen.h"
#include "scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The settings are read once per process, so one test writes a store and checks it all.
TEST(CascadePlatformSettings, ReadsTheCascadeSectionAndKeepsDefaultsForBadValues)
{
    ScratchDir home;
    std::filesystem::create_directories(home.path() / "cascade");
    std::ofstream(home.path() / "cascade" / "settings.ini") << "[cascade]\n"
                                                               "fullscreen=true   # x\n"
                                                               "output=720x480\n"
                                                               "overscan=10\n"
                                                               "key.Space=kRemoteSelect\n"
                                                               "key.F5=kRemoteNothing\n"
                                                               "input=/dev/input/ir,,/tmp/fifo\n"
                                                               "evdev.KEY_PLAY=kRemoteSelect\n"
                                                               "[tv.other.app]\n"
                                                               "output=1920x1080\n";
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);

    testing::internal::CaptureStderr();
    const CascadePlatformSettings& settings = CascadePlatformSettings::Get();
    // A comment after a value is part of it, and the warning says so.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "cascade: setting fullscreen = \"true   # x\" is not usable (comments go on their own "
        "line), using false\n");
    // Kept for the application to show where the user sees it, as it was said.
    EXPECT_EQ(settings.problems,
        std::vector<std::string> { "setting fullscreen = \"true   # x\" is not usable (comments go "
                                   "on their own line), using false" });
    EXPECT_FALSE(settings.bFullscreen);
    EXPECT_EQ(settings.outputIndex, 0u);
    EXPECT_EQ(settings.overscanPercent, 10u);
    const std::vector<std::pair<std::string, std::string>> keys = {
        { "Space", "kRemoteSelect" },
        { "F5", "kRemoteNothing" },
    };
    EXPECT_EQ(settings.keyOverrides, keys);
    EXPECT_FALSE(settings.remoteInput.bAuto);
    EXPECT_EQ(
        settings.remoteInput.paths, (std::vector<std::string> { "/dev/input/ir", "/tmp/fifo" }));
    const std::vector<std::pair<std::string, std::string>> evdevKeys = {
        { "KEY_PLAY", "kRemoteSelect" },
    };
    EXPECT_EQ(settings.evdevOverrides, evdevKeys);

    // Overscan trims 10 % of each side's length, half at each end.
    const CascadeScreen screen;
    EXPECT_EQ(screen.GetScreenDims(), CascadeDims(720, 480));
    CascadeRect rect;
    ASSERT_TRUE(screen.GetOutputResolutionScaleRect(0, rect));
    EXPECT_EQ(rect, CascadeRect(36, 24, 648, 432));
    ASSERT_TRUE(screen.GetOutputResolutionScaleRect(1, rect));
    EXPECT_EQ(rect, CascadeRect(64, 36, 1152, 648));
}

} // namespace
