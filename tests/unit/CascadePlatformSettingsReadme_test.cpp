#include "CascadePlatformSettings.h"
#include "config_home.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The indented block of the README that starts with "[cascade]", unindented.
std::string readmeExample()
{
    std::ifstream readme(TREVALO_README_PATH);
    std::string line;
    std::ostringstream block;
    bool inBlock = false;
    while (std::getline(readme, line)) {
        if (line == "    [cascade]")
            inBlock = true;
        else if (inBlock && !line.starts_with("    "))
            break;
        if (inBlock)
            block << line.substr(4) << '\n';
    }
    return block.str();
}

using CascadePlatformSettingsReadme = ConfigHomeTest;

// A user copies the example as it stands; the settings are read once per process, so this
// test has a program of its own.
TEST_F(CascadePlatformSettingsReadme, TheExampleSectionIsUsableAsItStands)
{
    const std::string example = readmeExample();
    ASSERT_NE(example.find("key.F5="), std::string::npos) << example;
    writeStore(example);

    testing::internal::CaptureStderr();
    const CascadePlatformSettings& settings = CascadePlatformSettings::Get();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(settings.bFullscreen);
    EXPECT_EQ(settings.outputIndex, 1u);
    EXPECT_EQ(settings.overscanPercent, 0u);
    const std::vector<std::pair<std::string, std::string>> keys = { { "F5", "kRemoteSelect" } };
    EXPECT_EQ(settings.keyOverrides, keys);
}

} // namespace
