#include "CascadeRemoteKeys.h"
#include "SdlKeyMap.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(SdlKeyMap, DefaultMapFollowsTheRemoteTable)
{
    const SdlKeyMap keys({});
    const std::pair<SDL_Keycode, unsigned long> expected[] = {
        { SDLK_UP, kRemoteUp },
        { SDLK_DOWN, kRemoteDown },
        { SDLK_LEFT, kRemoteLeft },
        { SDLK_RIGHT, kRemoteRight },
        { SDLK_RETURN, kRemoteSelect },
        { SDLK_KP_ENTER, kRemoteSelect },
        { SDLK_BACKSPACE, kRemoteBack },
        { SDLK_PAGEUP, kRemotePageUp },
        { SDLK_PAGEDOWN, kRemotePageDown },
        { SDLK_TAB, kRemoteKeymap },
        { SDLK_F1, kRemoteKeyboard },
        { SDLK_F2, kRemoteMiddleButton },
        { SDLK_F3, kRemoteRightButton },
        { SDLK_DELETE, kRemoteClose },
        { SDLK_ESCAPE, kRemoteExit },
        { SDLK_F10, kRemoteMenu },
        { SDLK_0, kRemoteDigit0 },
        { SDLK_9, kRemoteDigit9 },
        { SDLK_KP_0, kRemoteDigit0 },
        { SDLK_KP_7, kRemoteDigit0 + 7 },
        { SDLK_a, 0 },
        { SDLK_F12, 0 },
    };
    for (const auto& [key, code] : expected)
        EXPECT_EQ(keys.Lookup(key), code) << SDL_GetKeyName(key);
}

TEST(SdlKeyMap, OverridesReplaceOrAddAndUnusableOnesAreSkipped)
{
    testing::internal::CaptureStderr();
    const SdlKeyMap keys({
        { "Space", "kRemoteSelect" },
        { "Escape", "kRemoteBack" },
        { "NoSuchKey", "kRemoteExit" },
        { "F5", "kRemoteNothing" },
        { "F6", "kRemoteSelect  # \x1b]0;title\x07" },
    });
    // Each unusable one is named; a comment after the value gets the hint, and nothing from
    // the file steers the terminal.
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings,
        "cascade: setting key.NoSuchKey = \"kRemoteExit\" is not usable, ignored\n"
        "cascade: setting key.F5 = \"kRemoteNothing\" is not usable, ignored\n"
        "cascade: setting key.F6 = \"kRemoteSelect  # \\x1b]0;title\\x07\" is not usable "
        "(comments go on their own line), ignored\n");
    EXPECT_EQ(keys.Lookup(SDLK_F6), 0u);
    EXPECT_EQ(keys.Lookup(SDLK_SPACE), kRemoteSelect);
    EXPECT_EQ(keys.Lookup(SDLK_ESCAPE), kRemoteBack);
    EXPECT_EQ(keys.Lookup(SDLK_F5), 0u);
    EXPECT_EQ(keys.Lookup(SDLK_RETURN), kRemoteSelect);
}

} // namespace
