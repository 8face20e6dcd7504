// The program's entry into the run loop: with no display that any backend can open it says
// why and ends with status 1, without falling back to running unseen.
#include "CascadeApp.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class CountingApp : public CascadeApp {
public:
    int initCount = 0;
    void OnAppInit() override { ++initCount; }
};

TEST(CascadeBackends, WithoutADisplayRunSaysWhyAndReturnsOne)
{
    setenv("DISPLAY", ":999999", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    CountingApp app;
    char program[] = "trevalo";
    char* argv[] = { program, nullptr };
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.Run(1, argv), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the sdl display does not open: "), std::string::npos) << said;
    EXPECT_NE(said.find("trevalo: no display could be opened\n"), std::string::npos) << said;
    EXPECT_EQ(app.initCount, 0);
}

} // namespace
