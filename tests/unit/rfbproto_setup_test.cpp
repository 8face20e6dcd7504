#include "ServerStore.h"
#include "fake_server.h"
#include "passwd_file.h"
#include "rfbproto.h"
#include "scratch_dir.h"
#include "session_state.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using testing::HasSubstr;

namespace {

const std::string reply33 = "RFB 003.003\n";
const std::string serverDefaultFormat = "trevalo: VNC server default format:\n"
                                        "32 bits per pixel.\n"
                                        "Least significant byte first in each pixel.\n"
                                        "true colour: max red 255 green 255 blue 255\n"
                                        "            shift red 16 green 8 blue 0\n";

class SetupTest : public testing::Test {
protected:
    // A session's state with config for the server named pszServer (empty for none) at peer,
    // through the set-up; true when it succeeded.
    bool setUpWith(const FakeServer& peer, const char* pszServer)
    {
        engine.reset(config, { peer.host(), peer.port(), pszServer ? pszServer : "" });
        return ConnectToRFBServer(engine.s(), peer.host().c_str(), peer.port())
            && InitialiseRFBConnection(engine.s());
    }

    // Runs the whole set-up against the server; keeps the engine's diagnostics in errors.
    bool initialise()
    {
        testing::internal::CaptureStderr();
        bool ok = setUpWith(server, "host:1");
        errors = testing::internal::GetCapturedStderr();
        return ok;
    }

    void closeEngine()
    {
        engine->stream.close();
        engine->rfbsock = -1;
    }

    // Everything the client sent, complete once it has closed its socket.
    std::string sentByClient()
    {
        closeEngine();
        EXPECT_TRUE(server.waitForClientClose());
        return server.received();
    }

    // The set-up's own cases speak 3.3 byte for byte, as they always did.
    SessionConfig config = rfb33();
    TestEngine engine;
    FakeServer server;
    std::string errors;

private:
    static SessionConfig rfb33()
    {
        SessionConfig options;
        options.protocolChoice = ProtocolChoice::Rfb33;
        return options;
    }
};

TEST_F(SetupTest, NegotiatesVersion33AndReadsServerInit)
{
    server.send("RFB 003.008\n").expect(12).send(be32(rfbNoAuth)).expect(1);
    server.send(serverInit(1024, 768, 4) + "desk");

    ASSERT_TRUE(initialise()) << errors;
    EXPECT_EQ(engine->si.framebufferWidth, 1024);
    EXPECT_EQ(engine->si.framebufferHeight, 768);
    EXPECT_EQ(engine->si.format.bitsPerPixel, 32);
    EXPECT_EQ(engine->si.format.redMax, 255);
    EXPECT_EQ(engine->si.format.redShift, 16);
    EXPECT_EQ(engine->si.nameLength, 4u);
    EXPECT_EQ(engine->desktopName, "desk");
    EXPECT_EQ(errors,
        "trevalo: VNC server supports protocol version 3.8 (viewer 3.3)\n"
        "trevalo: No authentication needed\n"
        "trevalo: Desktop name \"desk\"\n"
        "trevalo: Connected to VNC server, using protocol version 3.3\n"
            + serverDefaultFormat);
    EXPECT_EQ(sentByClient(), reply33 + "\x01");
}

int socketOption(int sock, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    getsockopt(sock, level, name, &value, &length);
    return value;
}

// A session that may stay quiet for hours still notices a dead link within about 30 s: the
// keepalive probes and the bound on unacknowledged data end it.
TEST_F(SetupTest, TheSessionNoticesADeadLinkWithinHalfAMinute)
{
    server.serveSetup(8, 8);
    ASSERT_TRUE(initialise()) << errors;
    EXPECT_EQ(socketOption(engine->rfbsock, SOL_SOCKET, SO_KEEPALIVE), 1);
    const int idle = socketOption(engine->rfbsock, IPPROTO_TCP, TCP_KEEPIDLE);
    const int interval = socketOption(engine->rfbsock, IPPROTO_TCP, TCP_KEEPINTVL);
    const int count = socketOption(engine->rfbsock, IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_GT(idle, 0);
    EXPECT_LE(idle + interval * count, 30);
    const int userTimeoutMs = socketOption(engine->rfbsock, IPPROTO_TCP, TCP_USER_TIMEOUT);
    EXPECT_GT(userTimeoutMs, 10000) << "too short for a slow, lossy link";
    EXPECT_LE(userTimeoutMs, 30000);
}

struct VersionCase {
    const char* server;
    const char* reply;
};

TEST_F(SetupTest, RepliesWithTheServersVersionOnlyBelow33)
{
    for (auto [announced, reply] : { VersionCase { "RFB 003.002\n", "RFB 003.002\n" },
             VersionCase { "RFB 003.003\n", "RFB 003.003\n" },
             VersionCase { "RFB 004.001\n", "RFB 003.003\n" } }) {
        FakeServer peer;
        peer.send(announced).expect(12).send(be32(rfbNoAuth)).expect(1);
        peer.send(serverInit(8, 8, 0));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(setUpWith(peer, nullptr));
        testing::internal::GetCapturedStderr();
        closeEngine();
        ASSERT_TRUE(peer.waitForClientClose());
        EXPECT_EQ(peer.received().substr(0, 12), reply) << announced;
    }
}

TEST_F(SetupTest, OldServerAskingForVncAuthenticationFails)
{
    server.send("RFB 003.002\n").expect(12).send(be32(rfbVncAuth));
    EXPECT_FALSE(initialise());
    EXPECT_THAT(errors, HasSubstr("trevalo: VNC server uses the old authentication scheme."));
    EXPECT_EQ(sentByClient(), "RFB 003.002\n");
}

TEST_F(SetupTest, SomethingOtherThanVncIsRefusedBeforeAnyReply)
{
    server.send("HTTP/1.1 200");
    EXPECT_FALSE(initialise());
    EXPECT_THAT(errors, HasSubstr("trevalo: Not a valid VNC server\n"));
    EXPECT_EQ(sentByClient(), "");
}

TEST_F(SetupTest, ConnectionFailedPrintsTheServersReason)
{
    server.send("RFB 003.003\n").expect(12);
    server.send(be32(rfbConnFailed) + be32(7) + "go away");
    EXPECT_FALSE(initialise());
    EXPECT_THAT(errors, HasSubstr("trevalo: VNC connection failed: go away\n"));
    EXPECT_EQ(sentByClient(), reply33);
}

TEST_F(SetupTest, UnknownSecurityTypeIsNamed)
{
    server.send("RFB 003.003\n").expect(12).send(be32(7));
    EXPECT_FALSE(initialise());
    EXPECT_THAT(errors, HasSubstr("trevalo: Unknown authentication scheme from VNC server: 7\n"));
    EXPECT_EQ(sentByClient(), reply33);
}

TEST_F(SetupTest, ServerTextsOverOneMebibyteFailTheSetUp)
{
    struct Case {
        std::string afterVersion;
        const char* message;
    };
    constexpr uint32_t tooLong = (1 << 20) + 1;
    for (const Case& c : {
             Case { be32(rfbConnFailed) + be32(tooLong),
                 "trevalo: failure reason from VNC server is too long (1048577 bytes, at most "
                 "1048576)\n" },
             Case { be32(rfbNoAuth) + serverInit(8, 8, tooLong),
                 "trevalo: desktop name from VNC server is too long (1048577 bytes, at most "
                 "1048576)\n" },
         }) {
        FakeServer peer;
        peer.send("RFB 003.003\n").expect(12).send(c.afterVersion);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(setUpWith(peer, nullptr));
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.message));
        closeEngine();
    }
}

TEST_F(SetupTest, EmptyDesktopNameAndExclusiveClientInit)
{
    config.shareDesktop = false;
    server.send("RFB 003.003\n").expect(12).send(be32(rfbNoAuth)).expect(1);
    server.send(serverInit(640, 480, 0));
    ASSERT_TRUE(initialise()) << errors;
    EXPECT_EQ(engine->desktopName, "");
    EXPECT_EQ(sentByClient(), reply33 + std::string(1, '\0'));
}

TEST_F(SetupTest, ServerClosingDuringVersionReadIsSilentOnlyWhenListening)
{
    for (bool listening : { false, true }) {
        config.listenSpecified = listening;
        FakeServer peer;
        peer.send("RFB").close();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(setUpWith(peer, nullptr));
        EXPECT_EQ(
            testing::internal::GetCapturedStderr(), listening ? "" : "trevalo: read failed\n");
        closeEngine();
    }
}

TEST_F(SetupTest, ServerThatNeverSpeaksTimesOut)
{
    config.setupTimeoutMs = 200;
    EXPECT_FALSE(initialise());
    EXPECT_EQ(errors, "trevalo: read: Connection timed out\n");
}

TEST_F(SetupTest, ServerThatStallsAfterTheVersionTimesOut)
{
    config.setupTimeoutMs = 200;
    server.send("RFB 003.003\n").expect(12).send(be32(rfbNoAuth)).expect(1);
    server.send(serverInit(8, 8, 10) + "desk");
    EXPECT_FALSE(initialise());
    EXPECT_THAT(errors, HasSubstr("trevalo: read: Connection timed out\n"));
}

TEST_F(SetupTest, ConnectFailuresNameTheCause)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ConnectToRFBServer(engine.s(), "no-such-host.invalid", 5900));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "trevalo: couldn't convert 'no-such-host.invalid' to host address\n");

    int freedPort = FakeServer().port();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ConnectToRFBServer(engine.s(), "127.0.0.1", freedPort));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
        HasSubstr("trevalo: unable to connect to VNC server\n"));
    EXPECT_EQ(engine->rfbsock, -1);
}

// protocol=auto answers each server in its own version, so that one that offers encryption
// gets asked for it; protocol=3.3 answers 3.3 to all of them, as it always did.
TEST_F(SetupTest, AutoAnswersEachServerInItsOwnVersionAnd33AlwaysIn33)
{
    struct Case {
        const char* announced;
        const char* autoReply;
        const char* reply33;
    };
    const Case cases[] = {
        { "RFB 003.003\n", "RFB 003.003\n", "RFB 003.003\n" },
        { "RFB 003.005\n", "RFB 003.003\n", "RFB 003.003\n" },
        { "RFB 003.007\n", "RFB 003.007\n", "RFB 003.003\n" },
        { "RFB 003.008\n", "RFB 003.008\n", "RFB 003.003\n" },
        { "RFB 003.889\n", "RFB 003.008\n", "RFB 003.003\n" },
        { "RFB 004.000\n", "RFB 003.008\n", "RFB 003.003\n" },
    };
    for (const Case& c : cases) {
        for (const ProtocolChoice choice : { ProtocolChoice::Auto, ProtocolChoice::Rfb33 }) {
            SCOPED_TRACE(
                std::string(c.announced, 11) + (choice == ProtocolChoice::Auto ? " auto" : " 3.3"));
            config.protocolChoice = choice;
            config.setupTimeoutMs = 100; // the server says no more than its version
            FakeServer peer;
            peer.send(c.announced).expect(12);
            testing::internal::CaptureStderr();
            (void)setUpWith(peer, nullptr);
            testing::internal::GetCapturedStderr();
            closeEngine();
            ASSERT_TRUE(peer.waitForClientClose());
            EXPECT_EQ(peer.received(), choice == ProtocolChoice::Auto ? c.autoReply : c.reply33);
        }
    }
}

// A newer server whose list holds nothing Trevalo speaks gets one more connection in 3.3, where
// some (UltraVNC's, with its MS-Logon types in 3.8) give VNC Authentication or none.
TEST_F(SetupTest, AListOfNothingSpokenGetsOneMoreConnectionIn33)
{
    FakeServer peer;
    peer.send("RFB 003.008\n").expect(12).send(std::string("\x02\x11\x71", 3)).acceptNext();
    peer.send("RFB 003.008\n").expect(12).send(be32(rfbNoAuth)).expect(1);
    peer.send(serverInit(8, 8, 4) + "desk");
    config.protocolChoice = ProtocolChoice::Auto;
    testing::internal::CaptureStderr();
    const bool ok = setUpWith(peer, "host:1");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << err;
    EXPECT_THAT(err,
        HasSubstr("trevalo: host:1 offers only security types Trevalo does not speak: Ultra "
                  "(17), MS-Logon II (113)\ntrevalo: connecting again with RFB 3.3\n"));
    EXPECT_THAT(err, HasSubstr("using protocol version 3.3\n"));
    closeEngine();
    ASSERT_TRUE(peer.waitForClientClose());
    EXPECT_EQ(peer.received(), "RFB 003.008\n" + reply33 + "\x01");
}

// No 3.3 for a session that must be encrypted, nor when the user chose 3.8.
TEST_F(SetupTest, NoConnectionIn33WhenEncryptionIsRequiredOr38Chosen)
{
    struct Case {
        const char* name;
        ProtocolChoice protocol;
        SecurityChoice security;
        const char* message;
    };
    const Case cases[] = {
        { "security=tls", ProtocolChoice::Auto, SecurityChoice::Tls,
            "offers no encrypted session (security=tls)" },
        { "protocol=3.8", ProtocolChoice::Rfb38, SecurityChoice::Any,
            "offers only security types Trevalo does not speak" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.protocolChoice = c.protocol;
        config.securityChoice = c.security;
        FakeServer peer;
        peer.send("RFB 003.008\n").expect(12).send(std::string("\x02\x11\x71", 3));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(setUpWith(peer, "host:1"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr(c.message));
        EXPECT_THAT(err, testing::Not(HasSubstr("connecting again")));
        closeEngine();
        ASSERT_TRUE(peer.waitForClientClose());
        EXPECT_EQ(peer.received(), "RFB 003.008\n");
    }
}

// A server that once gave an encrypted session never gets another kind: not in 3.3, not with
// the encrypted types taken out of its list.
TEST_F(SetupTest, AServerPinnedToEncryptionIsNeverConnectedWithout)
{
    ScratchDir store;
    setenv("XDG_CONFIG_HOME", store.path().c_str(), 1);
    ASSERT_TRUE(ServerStore().pinEncryption(storedServerName("host:1")));
    struct Case {
        const char* name;
        std::string afterVersion; // what the server sends once it has our version
        const char* offers;
    };
    const Case cases[] = {
        { "VNC Authentication alone in 3.8", std::string("\x01\x02", 2), "VNC Authentication (2)" },
        { "nothing spoken", std::string("\x01\x1e", 2), "Apple Remote Desktop (30)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.protocolChoice = ProtocolChoice::Auto;
        FakeServer peer;
        peer.send("RFB 003.008\n").expect(12).send(c.afterVersion);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(setUpWith(peer, "host:1"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err,
            HasSubstr("trevalo: host:1 no longer offers an encrypted connection (it gave one "
                      "before): "
                + std::string(c.offers)));
        EXPECT_THAT(err, testing::Not(HasSubstr("connecting again")));
        closeEngine();
        ASSERT_TRUE(peer.waitForClientClose());
        EXPECT_EQ(peer.received(), "RFB 003.008\n") << "nothing chosen, nothing sent";
    }
    // An old server, or a relay that says it is one, gets no 3.3 either.
    FakeServer old;
    old.send("RFB 003.003\n").expect(12).send(be32(rfbNoAuth));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(setUpWith(old, "host:1"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
        HasSubstr("host:1 no longer offers an encrypted connection"));
    unsetenv("XDG_CONFIG_HOME");
}

// A password file for the VNC Authentication cases.
class SecuritySetupTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        writePasswdFile(passwd, "secret");
        config.passwdFile = passwd;
    }

    ScratchDir dir;
    std::string passwd = dir.file("passwd");
};

// A wrong password is the answer, not a reason to try another version.
TEST_F(SecuritySetupTest, AWrongPasswordIsNotARefusal)
{
    config.protocolChoice = ProtocolChoice::Auto;
    server.send("RFB 003.008\n").expect(12).send(std::string("\x01\x02", 2)).expect(1);
    server.send(std::string(rfbChallengeLength, '\x11')).expect(rfbChallengeLength);
    server.send(be32(rfbVncAuthFailed) + be32(3) + "bad");
    EXPECT_FALSE(initialise());
    EXPECT_THAT(errors, HasSubstr("trevalo: VNC authentication failed\n"));
    EXPECT_THAT(errors, testing::Not(HasSubstr("connecting again")));
}

// With protocol=3.8 the list of types is read, the strongest we speak is chosen, and the result
// (with its reason in 3.8) decides.
TEST_F(SecuritySetupTest, Protocol38ChoosesTheStrongestTypeAndReadsTheResult)
{
    struct Case {
        const char* name;
        std::string types; // the count and the list
        std::string chosen; // what we answer
        std::string afterChoice; // sent once our answer (and a response) has come
        bool ok;
        const char* message;
    };
    const std::string challenge(rfbChallengeLength, '\x22');
    const Case cases[] = {
        { "None, then the 3.8 result", std::string("\x02\x1e\x01", 3), "\x01", be32(rfbVncAuthOK),
            true, "trevalo: No authentication needed\n" },
        { "VNC Authentication before None", std::string("\x02\x01\x02", 3), "\x02", challenge,
            false, "" },
        { "None refused with a reason", std::string("\x01\x01", 2), "\x01",
            be32(1) + be32(6) + "closed", false,
            "trevalo: VNC server refused the session\ntrevalo: The server says: closed\n" },
        { "only types we do not speak", std::string("\x02\x1e\x81", 3), "", "", false,
            "trevalo: host:1 offers only security types Trevalo does not speak: Apple Remote "
            "Desktop (30), RSA-AES (129)\n" },
        { "no types, with a reason", std::string(1, '\0') + be32(4) + "busy", "", "", false,
            "trevalo: VNC connection failed: busy\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.protocolChoice = ProtocolChoice::Rfb38;
        FakeServer peer;
        peer.send("RFB 003.008\n").expect(12).send(c.types);
        if (!c.chosen.empty())
            peer.expect(1).send(c.afterChoice);
        if (c.afterChoice == challenge) // the response, then a failure with its reason
            peer.expect(rfbChallengeLength).send(be32(rfbVncAuthFailed) + be32(3) + "bad");
        if (c.ok)
            peer.expect(1).send(serverInit(8, 8, 0));
        testing::internal::CaptureStderr();
        const bool ok = setUpWith(peer, "host:1");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok) << err;
        EXPECT_THAT(err,
            HasSubstr(c.afterChoice == challenge
                    ? "trevalo: VNC authentication failed\ntrevalo: The server says: bad\n"
                    : c.message));
        closeEngine();
        ASSERT_TRUE(peer.waitForClientClose());
        EXPECT_EQ(peer.received().substr(0, 12 + c.chosen.size()), "RFB 003.008\n" + c.chosen);
    }
}

// 3.7 has no result after None and no reason after a failed result: ServerInit follows None
// at once, and the bytes after a failure are not read as a reason.
TEST_F(SecuritySetupTest, In37NoneHasNoResultAndAFailureNoReason)
{
    config.protocolChoice = ProtocolChoice::Rfb38;
    {
        FakeServer peer;
        peer.send("RFB 003.007\n").expect(12).send(std::string("\x01\x01", 2)).expect(1);
        peer.expect(1).send(serverInit(8, 8, 0));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(setUpWith(peer, "host:1"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr("using protocol version 3.7\n")) << err;
        closeEngine();
    }
    FakeServer peer;
    peer.send("RFB 003.007\n").expect(12).send(std::string("\x01\x02", 2)).expect(1);
    peer.send(std::string(rfbChallengeLength, '\x33')).expect(rfbChallengeLength);
    peer.send(be32(rfbVncAuthFailed) + be32(3) + "bad");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(setUpWith(peer, "host:1"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.ends_with("trevalo: VNC authentication failed\n")) << err;
    closeEngine();
}

TEST_F(SetupTest, Protocol38AnswersAServerInItsOwnVersion)
{
    struct Case {
        const char* announced;
        const char* reply;
    };
    for (const Case& c : { Case { "RFB 003.003\n", "RFB 003.003\n" },
             Case { "RFB 003.007\n", "RFB 003.007\n" }, Case { "RFB 003.889\n", "RFB 003.008\n" },
             Case { "RFB 004.001\n", "RFB 003.008\n" } }) {
        SCOPED_TRACE(c.announced);
        config.protocolChoice = ProtocolChoice::Rfb38;
        config.setupTimeoutMs = 100; // the server says no more than its version
        FakeServer peer;
        peer.send(c.announced).expect(12);
        testing::internal::CaptureStderr();
        engine.reset(config, { peer.host(), peer.port(), "" });
        EXPECT_TRUE(ConnectToRFBServer(engine.s(), peer.host().c_str(), peer.port()));
        (void)InitialiseRFBConnection(engine.s());
        testing::internal::GetCapturedStderr();
        closeEngine();
        ASSERT_TRUE(peer.waitForClientClose());
        EXPECT_EQ(peer.received(), c.reply);
    }
}

TEST(ProtocolChoice, ParsesTheThreeSettings)
{
    ProtocolChoice choice = ProtocolChoice::Rfb33;
    EXPECT_TRUE(parseProtocolChoice("auto", &choice));
    EXPECT_EQ(choice, ProtocolChoice::Auto);
    EXPECT_TRUE(parseProtocolChoice("3.8", &choice));
    EXPECT_EQ(choice, ProtocolChoice::Rfb38);
    EXPECT_TRUE(parseProtocolChoice("3.3", &choice));
    EXPECT_EQ(choice, ProtocolChoice::Rfb33);
    for (const char* bad : { "", "3.7", "AUTO", "3.8 " })
        EXPECT_FALSE(parseProtocolChoice(bad, &choice)) << bad;
    EXPECT_EQ(choice, ProtocolChoice::Rfb33);
}

// An unusable security value keeps the safer choice: a typo never turns encryption off.
TEST(SecuritySetting, TakesAnyOrTlsAndKeepsTlsForAnythingElse)
{
    const std::pair<const char*, SecurityChoice> cases[] = {
        { nullptr, SecurityChoice::Any },
        { "", SecurityChoice::Any },
        { "any", SecurityChoice::Any },
        { "tls", SecurityChoice::Tls },
        { "TLS", SecurityChoice::Tls },
        { "none", SecurityChoice::Tls },
    };
    for (const auto& [value, expected] : cases) {
        SessionConfig config;
        testing::internal::CaptureStderr();
        config.applySecuritySetting(value);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.securityChoice, expected) << (value ? value : "(none)");
        EXPECT_EQ(errors.empty(), expected == SecurityChoice::Any || strcmp(value, "tls") == 0)
            << errors;
    }
}

TEST(PrintPixelFormat, DescribesEachKindOfFormat)
{
    struct Case {
        rfbPixelFormat format;
        const char* text;
    };
    for (const Case& c : {
             Case { { 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
                 "Single bit per pixel.\n"
                 "Most significant bit in each byte is leftmost on the screen.\n" },
             Case { { 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
                 "8 bits per pixel.\n"
                 "Uses a colour map (not true colour).\n" },
             Case { { 16, 16, 1, 1, 31, 63, 31, 11, 5, 0, 0, 0 },
                 "16 bits per pixel.\n"
                 "Most significant byte first in each pixel.\n"
                 "true colour: max red 31 green 63 blue 31\n"
                 "            shift red 11 green 5 blue 0\n" },
         }) {
        testing::internal::CaptureStderr();
        PrintPixelFormat(Reporter("trevalo"), &c.format);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

} // namespace
