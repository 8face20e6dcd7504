#include "session.h"
#include "target_command.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

const char* const usageStart = "^Trevalo 1\\.2\nusage: trevalo \\[<options>\\] <host>:<display#>\n";

class ArgsTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, deathTestStyle()); }

    // processArgs over "trevalo" followed by the given entries.
    void parse(std::vector<std::string> entries)
    {
        entries.insert(entries.begin(), "trevalo");
        m_storage = entries;
        m_argv.clear();
        for (std::string& entry : m_storage) {
            m_argv.push_back(entry.data());
        }
        parsed = processArgs(static_cast<int>(m_argv.size()), m_argv.data());
    }

    const SessionConfig& options() const { return parsed.config; }
    const ConnectTarget& target() const { return parsed.target; }
    // The server argument, null when none came.
    const char* server() const
    {
        return parsed.serverGiven ? parsed.target.pszServer.c_str() : nullptr;
    }

    ViewerArguments parsed;
    std::vector<std::string> m_storage;
    std::vector<char*> m_argv;
};

struct TargetCase {
    std::vector<std::string> entries;
    std::string host;
    int port;
};

TEST_F(ArgsTest, HostArgumentGivesTheTarget)
{
    for (const TargetCase& c : std::vector<TargetCase> {
             { { "server:1" }, "server", 5901 },
             { { "server:5905" }, "server", 5905 },
             { { "server:99" }, "server", 5999 },
             { { "server:100" }, "server", 100 },
             { { "server:0" }, "server", 5900 },
             { { "-m", "MythTV", "server:0" }, "server", 5900 },
             { { std::string(255, 'h') + ":2" }, std::string(255, 'h'), 5902 },
         }) {
        parse(c.entries);
        EXPECT_EQ(target().hostname, c.host) << c.entries.back();
        EXPECT_EQ(target().port, c.port) << c.entries.back();
        // pszServer is the first entry after the options.
        std::string first = c.entries[c.entries[0] == "-m" ? 2 : 0];
        EXPECT_STREQ(server(), first.c_str());
    }
}

struct UnusableCase {
    std::vector<std::string> entries;
    std::string message;
};

// Nothing to connect to: the problem is named and the target stays empty, so that the viewer
// offers the stored servers instead.
TEST_F(ArgsTest, AnUnusableServerIsNamedAndLeavesNoTarget)
{
    for (const UnusableCase& c : std::vector<UnusableCase> {
             { {}, "no server given" },
             { { "-shared" }, "no server given" },
             { { ":84" }, "empty host name" },
             { { "localhost:" }, "no display number (give host:display)" },
             { { "server" }, "no display number (give host:display)" },
             { { "::1:0" }, "IPv6 addresses are not supported" },
             { { "one:1", "two:2" }, "more than one server given" },
         }) {
        testing::internal::CaptureStderr();
        parse(c.entries);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "trevalo: " + c.message + "\n");
        EXPECT_EQ(target().hostname, "") << c.message;
        EXPECT_EQ(target().port, 0) << c.message;
        const bool bNamed = !c.entries.empty() && c.entries[0] != "-shared";
        EXPECT_STREQ(server(), bNamed ? c.entries[0].c_str() : nullptr) << c.message;
    }
}

TEST_F(ArgsTest, ADisplayThatIsNoPortNumberEndsTheProcess)
{
    for (const std::string display : { "-1", "70000", "84x", "84:1" }) {
        EXPECT_EXIT(parse({ "localhost:" + display }), ExitedWithCode(1),
            "^trevalo: display or port '" + display + "' is not a number from 0 to 65535\n$");
    }
}

TEST_F(ArgsTest, HostTooLongForTheSettingEndsTheProcess)
{
    std::string server = std::string(256, 'h') + ":1";
    EXPECT_EXIT(parse({ server }), ExitedWithCode(1),
        "^trevalo: host name too long \\(256 characters, at most 255\\)\n$");
}

TEST_F(ArgsTest, OptionsSetTheirSettings)
{
    parse({ "-display", ":3", "-bgr233", "-owncmap", "-truecolour", "-depth", " 12abc", "-passwd",
        "/tmp/pw", "-outlinesolid", "-period", "-5", "-delay", "x", "-debug", "-kdelay", "100",
        "-krate", "7", "-pnmfifo", "/tmp/fifo", "-shmid", "42", "s:1" });
    const SessionConfig& o = options();
    EXPECT_EQ(o.displayname, ":3");
    EXPECT_TRUE(o.useBGR233 && o.forceOwnCmap && o.forcetruecolour && o.outlineSolid && o.debug);
    EXPECT_EQ(o.requestedDepth, 12);
    EXPECT_EQ(o.passwdFile, "/tmp/pw");
    EXPECT_EQ(o.updateRequestPeriodms, -5);
    EXPECT_EQ(o.delay, 0);
    EXPECT_EQ(o.kbdDelay, 100);
    EXPECT_EQ(o.kbdRate, 7);
    EXPECT_EQ(o.pnmFifo, "/tmp/fifo");
    EXPECT_EQ(o.shmId, 42);
}

TEST_F(ArgsTest, PnmCacheSizeTakesASuffix)
{
    for (auto [text, size] : std::vector<std::pair<std::string, int>> { { "4k", 4096 },
             { "4K", 4096 }, { "2M", 2097152 }, { "2m", 2097152 }, { "100", 100 } }) {
        parse({ "-pnmcache", text, "s:1" });
        EXPECT_EQ(options().pnmCacheSize, size) << text;
    }
}

TEST_F(ArgsTest, EncodingOptionsKeepTheirOrderAndStopTheAutomaticEntries)
{
    parse({ "-hextile", "-raw", "-nocorre", "s:1" });
    const SessionConfig& o = options();
    ASSERT_EQ(o.explicitEncodings.size(), 2u);
    EXPECT_EQ(o.explicitEncodings[0], 5u);
    EXPECT_EQ(o.explicitEncodings[1], 0u);
    EXPECT_FALSE(o.addHextile);
    EXPECT_FALSE(o.addCoRRE);
    EXPECT_TRUE(o.addCopyRect && o.addRRE);
}

TEST_F(ArgsTest, EncodingOptionsPastTheTenthAreIgnored)
{
    std::vector<std::string> entries(10, "-rre");
    entries.push_back("-hextile");
    entries.push_back("s:1");
    parse(entries);
    EXPECT_EQ(options().explicitEncodings.size(), 10u);
    EXPECT_EQ(options().explicitEncodings[9], 2u);
    EXPECT_TRUE(options().addHextile);
}

// The stored setting zrle: a value that is not understood keeps auto, and says which are.
TEST_F(ArgsTest, TheZrleSettingTakesAutoTrueOrFalse)
{
    struct Case {
        const char* value;
        ZrleChoice choice;
        const char* warning;
    };
    const Case cases[] = {
        { nullptr, ZrleChoice::Auto, "" },
        { "", ZrleChoice::Auto, "" },
        { "auto", ZrleChoice::Auto, "" },
        { "true", ZrleChoice::Always, "" },
        { "false", ZrleChoice::Never, "" },
        { "yes", ZrleChoice::Auto,
            "trevalo: setting zrle = \"yes\" is not usable (auto, true or false), using auto\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        SessionConfig config;
        config.zrleChoice = ZrleChoice::Never;
        testing::internal::CaptureStderr();
        config.applyZrleSetting(c.value);
        EXPECT_EQ(config.zrleChoice, c.choice);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    }
}

// The stored settings tight (as zrle) and quality.
TEST_F(ArgsTest, TheTightAndQualitySettingsTakeTheirValuesAndKeepAutoOtherwise)
{
    struct TightCase {
        const char* value;
        TightChoice choice;
    };
    for (const TightCase& c :
        { TightCase { "auto", TightChoice::Auto }, TightCase { "true", TightChoice::Always },
            TightCase { "false", TightChoice::Never }, TightCase { nullptr, TightChoice::Auto } }) {
        SessionConfig config;
        config.tightChoice = TightChoice::Never;
        config.applyTightSetting(c.value);
        EXPECT_EQ(config.tightChoice, c.choice) << (c.value ? c.value : "(none)");
    }
    testing::internal::CaptureStderr();
    SessionConfig().applyTightSetting("on");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "trevalo: setting tight = \"on\" is not usable (auto, true or false), using auto\n");

    using Kind = QualityChoice::Kind;
    struct QualityCase {
        const char* value;
        QualityChoice choice;
        bool warns;
    };
    const QualityCase cases[] = {
        { nullptr, {}, false },
        { "", {}, false },
        { "auto", {}, false },
        { "lossless", { Kind::Lossless, 0 }, false },
        { "0", { Kind::Fixed, 0 }, false },
        { "9", { Kind::Fixed, 9 }, false },
        { "10", {}, true },
        { "-1", {}, true },
        { "7 ", {}, true },
        { "high", {}, true },
    };
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        SessionConfig config;
        config.qualityChoice = { Kind::Fixed, 3 };
        testing::internal::CaptureStderr();
        config.applyQualitySetting(c.value);
        EXPECT_EQ(config.qualityChoice, c.choice);
        const std::string warning = c.warns ? std::string("trevalo: setting quality = \"") + c.value
                + "\" is not usable (auto, lossless or 0 to 9), using auto\n"
                                            : "";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
    }
}

TEST_F(ArgsTest, ListenLeavesTheTargetAlone)
{
    testing::internal::CaptureStderr();
    parse({ "-listen" });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "listen not implemented for this viewer\n");
    EXPECT_EQ(target().hostname, "");

    testing::internal::CaptureStderr();
    parse({ "-listen", "1", "server:0" });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(options().listenPort, 5501);
    EXPECT_EQ(options().flashPort, 5401);
    EXPECT_EQ(server(), nullptr);

    // The entry after -listen is its number even when it looks like an option: -shared is
    // read as 0, not applied.
    parse({ "-listen", "-shared", "server:0" });
    EXPECT_EQ(options().listenPort, 5500);
    EXPECT_EQ(target().hostname, "");
}

TEST_F(ArgsTest, UsageErrorsPrintTheUsageAndExitWithOne)
{
    for (const std::vector<std::string>& entries : std::vector<std::vector<std::string>> {
             { "-depth" }, { "-bogus", "s:1" }, { "-pnmcache", "", "s:1" }, { "-m" } }) {
        EXPECT_EXIT(parse(entries), ExitedWithCode(1), usageStart) << entries[0];
    }
}

} // namespace
