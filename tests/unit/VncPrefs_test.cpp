#include "VncPrefs.h"
#include "config_home.h"
#include "test_delegate.h"
#include "vncauth.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class VncPrefsTest : public ConfigHomeTest {
protected:
    // The viewer's section with the given lines.
    void writeSection(const std::string& lines) { writeStore("[" TREVALO_APP_ID "]\n" + lines); }

    static std::string storedPassword(const char* passwd)
    {
        char text[vncPasswdTextSize];
        vncEncryptPasswdToString(passwd, text);
        return text;
    }

    static std::vector<std::string> servers(const VncPrefs& prefs)
    {
        std::vector<std::string> names;
        for (int i = 0; i < prefs.getServerCount(); ++i)
            names.push_back(prefs.getServer(i).str());
        return names;
    }
};

TEST(SplitServerList, OnlySpacesSeparate)
{
    const std::vector<CascadeString> expected = { "a;1", "b\tc;2", "d\n" };
    EXPECT_EQ(splitServerList(" a;1   b\tc;2 d\n  "), expected);
    EXPECT_TRUE(splitServerList("   ").empty());
}

TEST_F(VncPrefsTest, AMissingSectionIsCreatedEmpty)
{
    VncPrefs prefs;
    EXPECT_EQ(prefs.getServerCount(), 0);
    EXPECT_TRUE(CascadeSettings(TREVALO_APP_ID).SectionExists());
    EXPECT_EQ(prefs.getServer(0).str(), "");
}

TEST_F(VncPrefsTest, ListsServersInOrderWithTheirLastSemicolonAsAColon)
{
    writeSection("ServerList= alpha;1   beta;two;2 gamma;3\n");
    VncPrefs prefs;
    EXPECT_EQ(servers(prefs), (std::vector<std::string> { "alpha:1", "beta;two:2", "gamma:3" }));
}

// By the rules a name is added by: one stored by hand that breaks them is left out and named.
TEST_F(VncPrefsTest, LeavesOutNamesThatAreNotHostColonDisplay)
{
    writeSection("ServerList=alpha;1 gamma a;b beta;2\n");
    testing::internal::CaptureStderr();
    VncPrefs prefs;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Ignoring the stored server gamma: no display number (give host:display)\n"
        "Ignoring the stored server a:b: display or port 'b' is not a number from 0 to 65535\n");
    EXPECT_EQ(servers(prefs), (std::vector<std::string> { "alpha:1", "beta:2" }));
    EXPECT_EQ(prefs.unusableServers(),
        (std::vector<std::string> { "stored server gamma: no display number (give host:display)",
            "stored server a:b: display or port 'b' is not a number from 0 to 65535" }));
}

TEST_F(VncPrefsTest, IgnoresServersBeyondTheLimitsWithAWarning)
{
    std::string list;
    for (int i = 0; i < 60; ++i)
        list += "h" + std::to_string(i) + ";1 ";
    writeSection("ServerList=" + list + "\n");
    testing::internal::CaptureStderr();
    VncPrefs many;
    EXPECT_EQ(many.getServerCount(), VncPrefs::ciServersMax);
    EXPECT_EQ(many.getServer(49).str(), "h49:1");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("after the first 50"), std::string::npos);

    // Four names of the longest host and a display, names of length each, blank-separated.
    const auto longNames = [](size_t length) {
        std::string names;
        for (char host : { 'w', 'x', 'y', 'z' })
            names += std::string(length - 2, host) + ";1 ";
        return names;
    };
    // 1,019 characters of names, then one more across the 1,023rd character.
    writeSection("ServerList=" + longNames(254) + "abcdef;1\n");
    testing::internal::CaptureStderr();
    VncPrefs longList;
    EXPECT_EQ(longList.getServerCount(), 4);
    EXPECT_EQ(longList.getServer(3).GetLength(), 254u);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("first 1023 characters"), std::string::npos);

    // A name that ends exactly at the limit is kept whole.
    writeSection("ServerList=" + longNames(255) + "next;1\n");
    testing::internal::CaptureStderr();
    VncPrefs atTheLimit;
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(atTheLimit.getServerCount(), 4);
    EXPECT_EQ(atTheLimit.getServer(3).GetLength(), 255u);
}

TEST_F(VncPrefsTest, LooksUpThePasswordUnderTheStoredFormOfTheName)
{
    writeSection("ServerList=host;1 other;2\nhost;1=" + storedPassword("exactly8")
        + "\nother;2=" + storedPassword("abc") + "\n");
    VncPrefs prefs;
    const CascadeString server("host:1");
    CascadeString password;
    ASSERT_TRUE(prefs.getPassword(server, password));
    EXPECT_EQ(password.str(), "exactly8");
    EXPECT_EQ(server.str(), "host:1");
    ASSERT_TRUE(prefs.getPassword("other:2", password));
    EXPECT_EQ(password.str(), "abc");
    CascadeString untouched("before");
    EXPECT_FALSE(prefs.getPassword("nobody:1", untouched));
    EXPECT_EQ(untouched.str(), "before");
}

TEST_F(VncPrefsTest, PasswordsAreReadAfreshAtEachLookup)
{
    VncPrefs prefs;
    CascadeString password;
    EXPECT_FALSE(prefs.getPassword("late:1", password));
    writeSection("late;1=" + storedPassword("later") + "\n");
    ASSERT_TRUE(prefs.getPassword("late:1", password));
    EXPECT_EQ(password.str(), "later");
}

TEST_F(VncPrefsTest, UnusableStoredPasswordsAreIgnoredWithAWarning)
{
    writeSection("short;1=2e 2d bf\nlong;1=" + std::string(128, '1') + "\n");
    VncPrefs prefs;
    CascadeString password;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.getPassword("short:1", password));
    EXPECT_FALSE(prefs.getPassword("long:1", password));
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("server=short;1: not eight hex numbers"), std::string::npos);
    EXPECT_NE(warnings.find("server=long;1: over 127 characters"), std::string::npos);
}

TEST_F(VncPrefsTest, ThePlainLookupFillsTheBufferOrPrintsTheNotFoundLine)
{
    writeSection("host;5=" + storedPassword("exactly8") + "\n");
    TestDelegate store;
    char buffer[passwordLookupBufferSize];
    memset(buffer, 'z', sizeof buffer);
    EXPECT_TRUE(store.storedPassword("host:5", buffer));
    EXPECT_STREQ(buffer, "exactly8");
    EXPECT_EQ(buffer[9], 'z'); // nothing beyond the password and its terminator

    testing::internal::CaptureStdout();
    EXPECT_FALSE(store.storedPassword("host:6", buffer));
    EXPECT_FALSE(store.storedPassword("", buffer));
    EXPECT_FALSE(store.storedPassword("\x1b]0;title\x07:6", buffer));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Unable to find password for server=host:6\nUnable to find password for server=(none)\n"
        "Unable to find password for server=\\x1b]0;title\\x07:6\n");
}

} // namespace
