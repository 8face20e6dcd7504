// Where F12 screenshots go: the pictures folder, the home folder or the state folder, never the
// working directory; and a name that no file has yet.
#include "SdlScreenshotPath.h"
#include "scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// nullopt unsets the variable, while an empty string sets it to nothing; the cases below need
// both.
struct Environment {
    std::optional<std::string> pictures, home, state; // unset when empty
};

// Sets the three variables for one case and restores the process's own afterwards.
class ScreenshotFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The values are copied into strings because the pointer from getenv may not outlive a
        // later setenv or unsetenv.
        for (const char* name : kNames)
            if (const char* value = std::getenv(name))
                m_saved.emplace_back(name, value);
    }
    void TearDown() override
    {
        set({});
        // All three were unset just before, so a variable the process did not have stays unset,
        // and only the saved ones return.
        for (const auto& [name, value] : m_saved)
            setenv(name, value.c_str(), 1);
    }
    static void set(const Environment& env)
    {
        // In the same order as kNames, since the loop pairs the two arrays by index.
        const std::optional<std::string>* values[] = { &env.pictures, &env.home, &env.state };
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (*values[i])
                setenv(kNames[i], (*values[i])->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[] = { "XDG_PICTURES_DIR", "HOME", "XDG_STATE_HOME" };
    std::vector<std::pair<const char*, std::string>> m_saved;
};

TEST_F(ScreenshotFolderTest, PicturesElseHomeElseState)
{
    struct Case {
        Environment env;
        std::string folder;
    };
    // Pictures and home are used as they stand, while the state folder gets "/cascade" appended.
    // In the last case the empty pictures value and the relative "home" are both passed over,
    // which leaves "/state/cascade".
    for (const Case& c : std::vector<Case> {
             { { "/pics", "/home/u", "/state" }, "/pics" },
             { { std::nullopt, "/home/u", "/state" }, "/home/u" },
             // Empty or relative values do not count.
             { { "", "/home/u", std::nullopt }, "/home/u" },
             { { "pics", "/home/u", std::nullopt }, "/home/u" },
             { { std::nullopt, std::nullopt, "/state" }, "/state/cascade" },
             { { std::nullopt, "", "/state" }, "/state/cascade" },
             { { "", "home", "/state" }, "/state/cascade" },
         }) {
        set(c.env);
        EXPECT_EQ(ScreenshotFolder(), c.folder) << c.folder;
    }
}

TEST_F(ScreenshotFolderTest, WithoutAnyTheAccountsStateFolder)
{
    set({});
    const std::string folder = ScreenshotFolder();
    // Only the two ends are checked, because the part between them depends on the account running
    // the test.
    EXPECT_TRUE(folder.starts_with("/")) << folder;
    EXPECT_TRUE(folder.ends_with("/.local/state/cascade")) << folder;
}

TEST(NewScreenshotPath, TakesTheFirstFreeName)
{
    const ScratchDir scratch;
    // A fixed time makes both calls want the same name, so the second one has to step aside.
    const std::time_t now = 1700000000;
    const std::filesystem::path first = NewScreenshotPath(scratch.path(), now);
    EXPECT_EQ(first.parent_path(), scratch.path());
    EXPECT_TRUE(first.filename().string().starts_with("screenshot-")) << first;
    EXPECT_EQ(first.extension(), ".png");
    // Creates the file, which is what makes the first name taken.
    std::ofstream(first) << "taken";
    const std::string second = NewScreenshotPath(scratch.path(), now).string();
    // Dropping the four characters of ".png" lets the counter go before the extension:
    // "screenshot-X.png" is followed by "screenshot-X-1.png".
    EXPECT_EQ(second, first.string().substr(0, first.string().size() - 4) + "-1.png");
}

} // namespace
