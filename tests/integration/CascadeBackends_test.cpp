// The program's entry into the run loop: with no display that any backend can open it says
// why in one line and ends with status 1, without falling back to running unseen. Without an
// X or Wayland display it tries the console's KMS/DRM driver, which these machines lack.
#include "CascadeApp.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

namespace {

class CountingApp : public CascadeApp {
public:
    int initCount = 0;
    void OnAppInit() override { ++initCount; }
};

struct NoDisplayCase {
    const char* name;
    const char* display; // DISPLAY, or null for none
    const char* reasonStart;
};

// ctest lists the case by its name, not by a dump of its bytes.
void PrintTo(const NoDisplayCase& test, std::ostream* os)
{
    *os << test.name;
}

class CascadeBackends : public testing::TestWithParam<NoDisplayCase> { };

TEST_P(CascadeBackends, WithoutADisplayRunSaysWhyInOneLineAndReturnsOne)
{
    const NoDisplayCase& test = GetParam();
    if (test.display != nullptr)
        setenv("DISPLAY", test.display, 1);
    else
        unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // Otherwise the Wayland library complains about it on stderr before SDL moves on.
    setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 1);
    CountingApp app;
    char program[] = "trevalo";
    char* argv[] = { program, nullptr };
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.Run(1, argv), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.starts_with(std::string("trevalo: no display: ") + test.reasonStart)) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(app.initCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CascadeBackends,
    testing::Values(NoDisplayCase { "DisplayThatIsNotThere", ":999999", "no display found" },
        NoDisplayCase { "ConsoleWithoutDri", nullptr,
            "no X or Wayland display, and the KMS/DRM driver failed: " }),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

} // namespace
