#include "CascadeSettings.h"
#include "config_home.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using CascadeSettingsTest = ConfigHomeTest;

TEST_F(CascadeSettingsTest, AMissingFileIsAnEmptyStore)
{
    CascadeSettings settings("tv.example.app");
    EXPECT_FALSE(settings.SectionExists());
    CascadeString value("untouched");
    EXPECT_FALSE(settings.ReadStringValue("ServerList", value));
    EXPECT_EQ(value, CascadeString("untouched"));
    EXPECT_TRUE(settings.GetKeys().empty());
    EXPECT_FALSE(fs::exists(storeFile));
}

TEST_F(CascadeSettingsTest, CreateSectionWritesAPrivateFileAndKeepsEverythingElse)
{
    const std::string before = "# the box's settings\n"
                               "[cascade]\n"
                               "# chosen by the installer\n"
                               "output=1920x1080\n"
                               "key.F5=kRemoteSelect\n";
    writeStore(before);
    CascadeSettings settings("tv.example.app");
    ASSERT_TRUE(settings.CreateSection());
    EXPECT_TRUE(settings.SectionExists());
    const std::string after = readStore();
    for (const char* kept : { "# the box's settings", "# chosen by the installer",
             "output=1920x1080", "key.F5=kRemoteSelect", "[tv.example.app]" })
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
    EXPECT_EQ(fs::status(storeFile).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);

    // A second call finds the section and leaves the file as it is.
    ASSERT_TRUE(settings.CreateSection());
    EXPECT_EQ(readStore(), after);
}

TEST_F(CascadeSettingsTest, CreateSectionMakesTheFoldersOfAMissingStore)
{
    CascadeSettings settings("tv.example.app");
    ASSERT_TRUE(settings.CreateSection());
    EXPECT_TRUE(fs::exists(storeFile));
    EXPECT_TRUE(CascadeSettings("tv.example.app").SectionExists());
    EXPECT_FALSE(CascadeSettings("other").SectionExists());
}

TEST_F(CascadeSettingsTest, ValuesRoundTripAndKeysKeepTheirOrder)
{
    CascadeSettings settings("tv.example.app");
    const CascadeString list("  one;1   two:3;2 ");
    ASSERT_TRUE(settings.WriteStringValue("ServerList", list));
    ASSERT_TRUE(settings.WriteStringValue("host;1", "2e 2d bf 57 6e b0 6c 9e"));
    ASSERT_TRUE(settings.WriteStringValue("tab\tinside", "line\nend"));
    CascadeString value;
    ASSERT_TRUE(settings.ReadStringValue("ServerList", value));
    EXPECT_EQ(value, list);
    ASSERT_TRUE(settings.ReadStringValue("tab\tinside", value));
    EXPECT_EQ(value, CascadeString("line\nend"));
    const std::vector<CascadeString> keys = { "ServerList", "host;1", "tab\tinside" };
    EXPECT_EQ(settings.GetKeys(), keys);

    ASSERT_TRUE(settings.RemoveValue("host;1"));
    ASSERT_TRUE(settings.RemoveValue("never there"));
    EXPECT_FALSE(settings.ReadStringValue("host;1", value));
    EXPECT_EQ(settings.GetKeys().size(), 2u);
}

TEST_F(CascadeSettingsTest, ReadsValuesWrittenByHand)
{
    writeStore("[tv.example.app]\nServerList = a;1 b;2\nhost;1=2e 2d bf 57 6e b0 6c 9e\n");
    CascadeSettings settings("tv.example.app");
    CascadeString value;
    ASSERT_TRUE(settings.ReadStringValue("ServerList", value));
    EXPECT_EQ(value, CascadeString("a;1 b;2"));
    ASSERT_TRUE(settings.ReadStringValue("host;1", value));
    EXPECT_EQ(value, CascadeString("2e 2d bf 57 6e b0 6c 9e"));
}

TEST_F(CascadeSettingsTest, AnUnparsableFileIsReportedReadAsEmptyAndNeverWritten)
{
    const std::string broken = "[tv.example.app]\nServerList=a;1\nthis line is no setting\n";
    writeStore(broken);
    CascadeSettings settings("tv.example.app");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(settings.SectionExists());
    CascadeString value;
    EXPECT_FALSE(settings.ReadStringValue("ServerList", value));
    EXPECT_FALSE(settings.CreateSection());
    EXPECT_FALSE(settings.WriteStringValue("ServerList", "b;2"));
    EXPECT_FALSE(settings.RemoveValue("ServerList"));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(storeFile.string() + " cannot be read at line 3"), std::string::npos)
        << messages;
    EXPECT_EQ(readStore(), broken);
}

TEST_F(CascadeSettingsTest, AReadOnceHandleAnswersFromItsReadingUntilItChangesTheStore)
{
    writeStore("[tv.example.app]\nfirst=1\n");
    CascadeSettings once = CascadeSettings::ReadOnce("tv.example.app");
    writeStore("[tv.example.app]\nsecond=2\n");
    CascadeString value;
    EXPECT_TRUE(once.ReadStringValue("first", value));
    EXPECT_FALSE(once.ReadStringValue("second", value));
    EXPECT_TRUE(CascadeSettings("tv.example.app").ReadStringValue("second", value));

    ASSERT_TRUE(once.WriteStringValue("third", "3"));
    const std::vector<CascadeString> keys = { "second", "third" };
    EXPECT_EQ(once.GetKeys(), keys);
}

// The file is searched piece by piece, each parsed with the group headers before it; the line
// must come out the same wherever it falls.
TEST_F(CascadeSettingsTest, TheLineAtFaultIsNamedWhereverItStands)
{
    std::string longGroup = "[cascade]\n";
    for (int i = 0; i < 3000; ++i)
        longGroup += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    struct Case {
        const char* what;
        std::string text;
        size_t line;
    };
    const Case cases[] = {
        { "a key before any group", "stray=1\n[tv.example.app]\n", 1 },
        { "a bad line at the end, without a line end", "[a]\nk=1\n\nbroken", 4 },
        { "a bad line far into the first group", longGroup + "broken\n", 3002 },
        { "a bad line in a later group", longGroup + "[tv.example.app]\n# note\nk=1\nbroken\n",
            3005 },
        { "an unclosed group header", longGroup + longGroup + "[unclosed\nk=1\n", 6003 },
        { "a bad line after a group named again", longGroup + "[other]\n" + longGroup + "x\n",
            6004 },
    };
    for (const Case& c : cases) {
        writeStore(c.text);
        const std::string problem = CascadeSettings("tv.example.app").Read().Problem();
        EXPECT_NE(problem.find(" cannot be read at line " + std::to_string(c.line) + ": "),
            std::string::npos)
            << c.what << ": " << problem;
    }
}

TEST_F(CascadeSettingsTest, OnlyKeysThatSurviveTheFileFormatAreStored)
{
    for (const char* key : { "host;1", "a:b", "key.F5", "tab\tinside", "ünïcode" })
        EXPECT_TRUE(CascadeSettings::IsStorableKey(key)) << key;
    for (const char* key : { "", "a=b", "[x", "line\nend", "cr\r", " lead", "trail ", "#comment" })
        EXPECT_FALSE(CascadeSettings::IsStorableKey(key)) << key;
    CascadeSettings settings("tv.example.app");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(settings.WriteStringValue("line\nend", "v"));
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("cannot hold the key"), std::string::npos);
    EXPECT_FALSE(fs::exists(storeFile));
}

TEST_F(CascadeSettingsTest, WithoutAnAbsoluteConfigHomeTheStoreIsUnderHome)
{
    const char* savedHome = getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(CascadeSettings::StorePath(), "/home/someone/.config/cascade/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CascadeSettings::StorePath(), "/home/someone/.config/cascade/settings.ini");
    setenv("XDG_CONFIG_HOME", "/etc/xdg-test", 1);
    EXPECT_EQ(CascadeSettings::StorePath(), "/etc/xdg-test/cascade/settings.ini");
    setenv("HOME", home.c_str(), 1);
}

// A settings file kept elsewhere and linked in stays linked: the save replaces what the link
// leads to. A lock file that is a link is not followed: the change is refused, and nothing is
// written through it.
TEST_F(CascadeSettingsTest, ASymbolicLinkToTheStoreIsKeptAndALinkedLockFileRefused)
{
    const fs::path real = storeFile.parent_path() / "elsewhere" / "real.ini";
    fs::create_directories(real.parent_path());
    {
        std::ofstream(real) << "[tv.example.app]\nkept=1\n";
    }
    fs::create_symlink(fs::relative(real, storeFile.parent_path()), storeFile);
    CascadeSettings settings("tv.example.app");
    ASSERT_TRUE(settings.WriteStringValue("added", "2"));
    EXPECT_TRUE(fs::is_symlink(storeFile));
    std::ifstream in(real);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("kept=1"), std::string::npos) << text;
    EXPECT_NE(text.find("added=2"), std::string::npos) << text;

    const fs::path victim = storeFile.parent_path() / "victim";
    const fs::path lock = storeFile.string() + ".lock";
    fs::remove(lock);
    fs::create_symlink(victim, lock);
    EXPECT_FALSE(settings.WriteStringValue("more", "3"));
    EXPECT_FALSE(fs::exists(victim));
}

} // namespace
