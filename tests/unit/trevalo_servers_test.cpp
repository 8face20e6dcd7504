#include "VncPrefs.h"
#include "config_home.h"
#include "passwd_file.h"
#include "pty_session.h"
#include "server_name_cases.h"
#include "target_command.h"
#include "test_delegate.h"
#include "vncauth.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The tool run on a terminal of its own, as a user runs it.
class TrevaloServersTest : public ConfigHomeTest {
protected:
    static PtySession start(std::vector<std::string> args)
    {
        args.insert(args.begin(), TREVALO_SERVERS_PATH);
        return PtySession::program(targetCommand(args));
    }

    // Runs a command that asks nothing; its exit status, and its output in output.
    int run(const std::vector<std::string>& args, std::string* output = nullptr)
    {
        PtySession tool = start(args);
        const int status = tool.finish();
        if (output)
            *output = tool.output();
        return status;
    }

    std::string storedValue(const char* key)
    {
        CascadeString value;
        CascadeSettings(TREVALO_APP_ID).ReadStringValue(key, value);
        return value.str();
    }

    // Answers the two password prompts; false when one did not come.
    static bool answerPrompts(PtySession& tool, const std::string& first, const std::string& second)
    {
        if (!tool.waitFor("Password: "))
            return false;
        tool.type(first + "\n");
        if (!tool.waitFor("Verify: "))
            return false;
        tool.type(second + "\n");
        return true;
    }

    // A password file as vncpasswd writes it; its path.
    std::string writePasswordFile(const char* clear)
    {
        const std::string file = (configHome / "passwd").string();
        writePasswdFile(file, clear);
        return file;
    }

    static std::string clearPasswordOf(const std::string& text)
    {
        unsigned char clear[vncPasswdLength + 1] = {};
        if (!vncDecryptPasswdFromString(text.c_str(), clear))
            return "(not a stored password)";
        return reinterpret_cast<char*>(clear);
    }
};

TEST_F(TrevaloServersTest, AddsAServerWithATypedPasswordThatTheViewerFinds)
{
    PtySession tool = start({ "add", "box.local:1", "--password" });
    ASSERT_TRUE(answerPrompts(tool, "sesame12", "sesame12")) << tool.output();
    EXPECT_EQ(tool.finish(), 0) << tool.output();
    EXPECT_EQ(tool.output().find("sesame"), std::string::npos) << tool.output();

    EXPECT_EQ(storedValue("ServerList"), "box.local;1");
    EXPECT_EQ(clearPasswordOf(storedValue("box.local;1")), "sesame12");
    VncPrefs prefs;
    ASSERT_EQ(prefs.getServerCount(), 1);
    EXPECT_EQ(prefs.getServer(0).str(), "box.local:1");
    CascadeString password;
    ASSERT_TRUE(prefs.getPassword("box.local:1", password));
    EXPECT_EQ(password.str(), "sesame12");

    std::string listing;
    EXPECT_EQ(run({ "list" }, &listing), 0);
    EXPECT_EQ(listing, "box.local:1  (password stored)\r\n");
}

TEST_F(TrevaloServersTest, DifferingAnswersStoreNothing)
{
    PtySession tool = start({ "add", "box:1", "--password" });
    ASSERT_TRUE(answerPrompts(tool, "first", "second")) << tool.output();
    EXPECT_EQ(tool.finish(), 1);
    EXPECT_NE(tool.output().find("trevalo-servers: the passwords do not match"), std::string::npos);
    EXPECT_EQ(storedValue("ServerList"), "");
}

TEST_F(TrevaloServersTest, APasswordFileIsStoredInTheTextForm)
{
    const std::string file = writePasswordFile("fromfile");
    std::string output;
    ASSERT_EQ(run({ "add", "host:2", "--password-file", file }, &output), 0) << output;
    EXPECT_EQ(clearPasswordOf(storedValue("host;2")), "fromfile");
    EXPECT_EQ(output, "");

    ASSERT_EQ(
        run({ "add", "host:3", "--password-file", (configHome / "none").string() }, &output), 1);
    EXPECT_NE(output.find("cannot read a password from"), std::string::npos) << output;
    EXPECT_EQ(storedValue("ServerList"), "host;2");
}

TEST_F(TrevaloServersTest, RefusesNamesTheListCannotHold)
{
    std::string full;
    for (int i = 0; i < VncPrefs::ciServersMax; ++i)
        full += "h" + std::to_string(i) + ";1 ";
    struct Case {
        std::string list;
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        { "", "a b:1", "cannot contain a space" },
        { "", "", "cannot be empty" },
        { "", "a=b:1", "the store cannot hold this server name" },
        { "", std::string(1024, 'n'), "at most 1023 characters" },
        { "host;1", "host:1", "host:1 is already stored" },
        { full, "one:2", "already holds 50 servers" },
        { std::string(1020, 'x'), "y:1", "longer than 1023 characters" },
    };
    for (const Case& c : cases) {
        writeStore("[" TREVALO_APP_ID "]\nServerList=" + c.list + "\n");
        const std::string before = readStore();
        std::string output;
        EXPECT_EQ(run({ "add", c.name }, &output), 1) << c.message;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(readStore(), before) << c.message;
    }
}

class AddRefusedNameTest : public TrevaloServersTest,
                           public testing::WithParamInterface<RefusedServerName> { };

// The names the viewer cannot connect to are refused as the viewer itself refuses them.
TEST_P(AddRefusedNameTest, SaysWhyWithStatusOneAndStoresNothing)
{
    writeStore("[" TREVALO_APP_ID "]\nServerList=kept;1\n");
    const std::string before = readStore();
    std::string output;
    EXPECT_EQ(run({ "add", GetParam().name }, &output), 1);
    EXPECT_EQ(output, "trevalo-servers: " + GetParam().reason + "\r\n");
    EXPECT_EQ(readStore(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AddRefusedNameTest, testing::ValuesIn(kRefusedServerNames), refusedNameLabel);

// One stored by hand is listed with why the viewer leaves it out, so that it can be removed.
TEST_F(TrevaloServersTest, ListsAStoredNameTheViewerCannotUseWithTheReason)
{
    writeStore("[" TREVALO_APP_ID "]\nServerList=a;b good;1\n");
    std::string output;
    ASSERT_EQ(run({ "list" }, &output), 0);
    EXPECT_EQ(output, "a:b  (not usable: " + notAPortNumber("b") + ")\r\ngood:1\r\n");
    EXPECT_EQ(run({ "remove", "a:b" }), 0);
}

TEST_F(TrevaloServersTest, RemovesTheServerAndItsPasswordAndKeepsTheRest)
{
    writeStore("# kept\n[cascade]\noutput=720x480\n[" TREVALO_APP_ID "]\n"
               "ServerList=a;1 b;2 c;3\nb;2=01 02 03 04 05 06 07 08\n");
    ASSERT_EQ(run({ "remove", "b:2" }), 0);
    EXPECT_EQ(storedValue("ServerList"), "a;1 c;3");
    EXPECT_EQ(storedValue("b;2"), "");
    const std::string after = readStore();
    EXPECT_NE(after.find("# kept"), std::string::npos);
    EXPECT_NE(after.find("output=720x480"), std::string::npos);

    std::string output;
    EXPECT_EQ(run({ "remove", "b:2" }, &output), 1);
    EXPECT_NE(output.find("b:2 is not stored"), std::string::npos);
}

TEST_F(TrevaloServersTest, SetsThePasswordOfAStoredServerOnly)
{
    writeStore("[" TREVALO_APP_ID "]\nServerList=a;1\n");
    std::string output;
    EXPECT_EQ(run({ "passwd", "b:1" }, &output), 1);
    EXPECT_NE(output.find("b:1 is not stored (add it first)"), std::string::npos) << output;

    PtySession tool = start({ "passwd", "a:1" });
    ASSERT_TRUE(answerPrompts(tool, "longerthan8", "longerthan8")) << tool.output();
    EXPECT_EQ(tool.finish(), 0);
    EXPECT_NE(tool.output().find("only the first 8 characters"), std::string::npos);
    EXPECT_EQ(clearPasswordOf(storedValue("a;1")), "longerth");
}

TEST_F(TrevaloServersTest, StoresAPlainLoginThatTheViewerFinds)
{
    const std::string password = "a login password of any length";
    PtySession tool = start({ "add", "pi.local:0", "--user", "pi" });
    ASSERT_TRUE(answerPrompts(tool, password, password)) << tool.output();
    EXPECT_EQ(tool.finish(), 0) << tool.output();
    EXPECT_EQ(storedValue("pi.local;0 user"), "pi");
    EXPECT_EQ(readStore().find(password), std::string::npos) << "stored in the clear";

    TestDelegate store;
    PlainLogin login;
    EXPECT_EQ(store.storedLogin("pi.local:0", login), 2);
    EXPECT_STREQ(login.user, "pi");
    EXPECT_EQ(login.password, password);

    std::string listing;
    EXPECT_EQ(run({ "list" }, &listing), 0);
    EXPECT_EQ(listing, "pi.local:0  (login pi)\r\n");
    ASSERT_EQ(run({ "remove", "pi.local:0" }), 0);
    PlainLogin gone;
    EXPECT_EQ(store.storedLogin("pi.local:0", gone), 0);
}

TEST_F(TrevaloServersTest, ListsAndForgetsTrustedCertificates)
{
    writeStore("[" TREVALO_APP_ID "]\nServerList=a;1 b;2\na;1 certificate=SHA256:0A:0B\n"
               "b;2 certificate=SHA256:0C:0D\n");
    std::string output;
    EXPECT_EQ(run({ "certificates" }, &output), 0);
    EXPECT_EQ(output, "a:1  SHA256:0A:0B\r\nb:2  SHA256:0C:0D\r\n");

    EXPECT_EQ(run({ "forget-certificate", "a:1" }), 0);
    TestDelegate store;
    EXPECT_EQ(store.trustedFingerprint("a:1"), "");
    EXPECT_EQ(store.trustedFingerprint("b:2"), "SHA256:0C:0D");
    EXPECT_EQ(storedValue("ServerList"), "a;1 b;2");

    EXPECT_EQ(run({ "forget-certificate", "a:1" }, &output), 1);
    EXPECT_NE(output.find("no certificate is trusted for a:1"), std::string::npos) << output;
}

TEST_F(TrevaloServersTest, EveryCommandRefusesAnUnreadableStoreAndLeavesItAlone)
{
    writeStore(
        "[" TREVALO_APP_ID "]\nServerList=a;1\na;1=01 02 03 04 05 06 07 08\nnot a setting\n");
    const std::string before = readStore();
    const std::string file = writePasswordFile("secret");
    for (const std::vector<std::string>& args :
        std::initializer_list<std::vector<std::string>> { { "list" }, { "add", "b:1" },
            { "remove", "a:1" }, { "passwd", "a:1", "--password-file", file }, { "certificates" },
            { "forget-certificate", "a:1" } }) {
        std::string output;
        EXPECT_EQ(run(args, &output), 1) << args[0];
        EXPECT_EQ(output,
            "trevalo-servers: the settings file " + storeFile.string()
                + " cannot be read at line 4: Key file contains line “not a setting” which is "
                  "not a key-value pair, group, or comment\r\n")
            << args[0];
        EXPECT_EQ(readStore(), before) << args[0];
    }
}

TEST_F(TrevaloServersTest, ParallelChangesAreAllKept)
{
    std::string list;
    for (int i = 0; i < 6; ++i)
        list += "old" + std::to_string(i) + ";1 ";
    writeStore("[" TREVALO_APP_ID "]\nServerList=" + list + "\n");
    const std::string file = writePasswordFile("parallel");
    std::vector<std::unique_ptr<PtySession>> tools;
    for (int i = 0; i < 16; ++i)
        tools.emplace_back(new PtySession(start({ "add", "new" + std::to_string(i) + ":1" })));
    for (int i = 0; i < 6; ++i) {
        tools.emplace_back(new PtySession(
            start({ "passwd", "old" + std::to_string(i) + ":1", "--password-file", file })));
    }
    for (const std::unique_ptr<PtySession>& tool : tools)
        EXPECT_EQ(tool->finish(), 0) << tool->output();

    const std::vector<CascadeString> names = splitServerList(storedValue("ServerList"));
    EXPECT_EQ(names.size(), 22u);
    for (int i = 0; i < 16; ++i) {
        const CascadeString name("new" + std::to_string(i) + ";1");
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name.str();
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(
            clearPasswordOf(storedValue(("old" + std::to_string(i) + ";1").c_str())), "parallel");
}

TEST_F(TrevaloServersTest, ControlCharactersFromTheStoreReachTheTerminalEscaped)
{
    writeStore("[" TREVALO_APP_ID "]\nServerList=\x1b]0;owned\x07;1 plain;2\n");
    std::string output;
    ASSERT_EQ(run({ "list" }, &output), 0);
    EXPECT_EQ(output, "\\x1b]0;owned\\x07:1\r\nplain:2\r\n");

    EXPECT_EQ(run({ "remove", "\x1b[2Jgone:1" }, &output), 1);
    EXPECT_EQ(output, "trevalo-servers: \\x1b[2Jgone:1 is not stored\r\n");
}

TEST_F(TrevaloServersTest, AReadOnlyStoreIsRefusedAndKept)
{
    writeStore("[" TREVALO_APP_ID "]\nServerList=a;1\n");
    std::filesystem::permissions(storeFile, std::filesystem::perms::owner_read);
    const std::string before = readStore();
    for (const std::vector<std::string>& args :
        std::initializer_list<std::vector<std::string>> { { "add", "b:1" }, { "remove", "a:1" } }) {
        std::string output;
        EXPECT_EQ(run(args, &output), 1) << args[0];
        EXPECT_EQ(output,
            "trevalo-servers: the settings file " + storeFile.string() + " is read-only\r\n");
        EXPECT_EQ(readStore(), before);
        EXPECT_EQ(std::filesystem::status(storeFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read);
    }
}

TEST_F(TrevaloServersTest, AStoreThatCannotBeSavedIsReportedOnce)
{
    // Nothing can be made below /proc, not even by root.
    setenv("XDG_CONFIG_HOME", "/proc/self", 1);
    std::string output;
    EXPECT_EQ(run({ "add", "a:1" }, &output), 1);
    EXPECT_EQ(output,
        "trevalo-servers: cannot save the settings file /proc/self/cascade/settings.ini: No such "
        "file or directory\r\n");
}

TEST_F(TrevaloServersTest, WrongUsageShowsTheUsage)
{
    for (const std::vector<std::string>& args : std::initializer_list<std::vector<std::string>> {
             {}, { "list", "extra" }, { "add" }, { "add", "a:1", "--bogus" }, { "frobnicate" } }) {
        std::string output;
        EXPECT_EQ(run(args, &output), 1);
        EXPECT_EQ(output.rfind("usage: trevalo-servers list", 0), 0u) << output;
    }
}

TEST_F(TrevaloServersTest, HelpShowsTheUsageAndSucceeds)
{
    for (const char* option : { "--help", "-h" }) {
        std::string output;
        EXPECT_EQ(run({ option }, &output), 0) << option;
        EXPECT_EQ(output.rfind("usage: trevalo-servers list", 0), 0u) << output;
    }
}

} // namespace
