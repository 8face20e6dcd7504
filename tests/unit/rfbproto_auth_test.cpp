#include "config_home.h"
#include "fake_server.h"
#include "pty_session.h"
#include "rfbproto.h"
#include "vncauth.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exactly 16 characters, the length that responseFor copies and the server waits for; being fixed,
// it makes the response predictable.
const std::string challenge = "0123456789abcdef";

// Encrypts a copy, because vncEncryptBytes overwrites its buffer. The length is passed explicitly,
// since an encrypted byte may be zero.
std::string responseFor(const char* passwd)
{
    std::array<unsigned char, 16> bytes;
    memcpy(bytes.data(), challenge.data(), bytes.size());
    vncEncryptBytes(bytes.data(), passwd);
    return std::string(reinterpret_cast<char*>(bytes.data()), bytes.size());
}

// The content of a password file: eight raw bytes, with no terminator.
std::string obfuscated(const char* passwd)
{
    unsigned char bytes[8];
    vncEncryptPasswd(passwd, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

std::string storedText(const char* passwd)
{
    char text[vncPasswdTextSize];
    vncEncryptPasswdToString(passwd, text);
    return text;
}

class AuthenticateVNCTest : public ConfigHomeTest {
protected:
    FakeServer server;
    SessionConfig config;
    TestEngine engine;

    // The server's side: the challenge, the client's 16 bytes, then the result.
    void serveChallenge(uint32_t result) { server.send(challenge).expect(16).send(be32(result)); }

    // Connects to peer for the server the user named pszServer (null for none) and runs the
    // exchange; oldScheme as the version told.
    bool authenticateWith(const FakeServer& peer, const char* pszServer, bool oldScheme = false)
    {
        engine.reset(config, { peer.host(), peer.port(), pszServer ? pszServer : "" });
        return ConnectToRFBServer(engine.s(), peer.host().c_str(), peer.port())
            && AuthenticateVNC(engine.s(), oldScheme);
    }
    bool authenticate(const char* pszServer) { return authenticateWith(server, pszServer); }

    // The key has a semicolon where the server text has a colon: "host:1" is found under "host;1".
    void storePassword(const char* key, const char* passwd)
    {
        writeStore(std::string("[" TREVALO_APP_ID "]\n") + key + "=" + storedText(passwd) + "\n");
    }

    // Nothing more than the client already sent arrives within a short wait.
    void expectNothingSent()
    {
        EXPECT_FALSE(server.waitForReceived(1, std::chrono::milliseconds(200)))
            << "the client sent " << server.received().size() << " bytes";
    }
};

TEST_F(AuthenticateVNCTest, APasswordFileIsUsedAloneEvenWhenTheStoreHasOne)
{
    const std::string file = (configHome / "passwd").string();
    std::ofstream(file, std::ios::binary) << obfuscated("fromfile");
    storePassword("host;1", "stored");
    config.passwdFile = file;
    serveChallenge(rfbVncAuthOK);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(authenticate("host:1"));
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(server.waitForReceived(16));
    EXPECT_EQ(server.received(), responseFor("fromfile"));
    EXPECT_EQ(messages, "trevalo: VNC authentication succeeded\n");
}

TEST_F(AuthenticateVNCTest, AnUnreadablePasswordFileFailsWithoutTryingTheOthers)
{
    storePassword("host;1", "stored");
    config.passwdFile = "/nonexistent/passwd";
    serveChallenge(rfbVncAuthOK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(authenticate("host:1"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "trevalo: Reading password failed: /nonexistent/passwd: No such file or directory\n");
    expectNothingSent();
}

TEST_F(AuthenticateVNCTest, APasswordFileTooShortIsNamed)
{
    const std::string file = (configHome / "passwd").string();
    std::ofstream(file, std::ios::binary) << "short";
    config.passwdFile = file;
    serveChallenge(rfbVncAuthOK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(authenticate("host:1"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "trevalo: Reading password failed: " + file + " holds fewer than 8 bytes\n");
    expectNothingSent();
}

TEST_F(AuthenticateVNCTest, AStoredPasswordIsUsedWithoutAPrompt)
{
    storePassword("host;1", "stored");
    serveChallenge(rfbVncAuthOK);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(authenticate("host:1"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Trying to find password in prefs\ntrevalo: VNC authentication succeeded\n");
    ASSERT_TRUE(server.waitForReceived(16));
    EXPECT_EQ(server.received(), responseFor("stored"));
}

TEST_F(AuthenticateVNCTest, EachResultHasItsMessage)
{
    struct Case {
        uint32_t result;
        const char* message;
    };
    for (const Case& c : std::initializer_list<Case> {
             { rfbVncAuthFailed, "trevalo: VNC authentication failed\n" },
             { rfbVncAuthTooMany, "trevalo: VNC authentication failed - too many tries\n" },
             { 7, "trevalo: Unknown VNC authentication result: 7\n" },
         }) {
        FakeServer own;
        own.send(challenge).expect(16).send(be32(c.result));
        storePassword("host;1", "stored");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(authenticateWith(own, "host:1"));
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

TEST_F(AuthenticateVNCTest, TheOldSchemeFailsAtOnce)
{
    serveChallenge(rfbVncAuthOK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(authenticateWith(server, "host:1", true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "\ntrevalo: VNC server uses the old authentication scheme.\n"
        "You should kill your old desktop(s) and restart.\n"
        "If you really need to connect to this desktop use quenby3.2\n\n");
    expectNothingSent();
}

// The prompt, answered on a terminal by a child process that is its only user.
using AuthenticateVNCPromptTest = AuthenticateVNCTest;

TEST_F(AuthenticateVNCPromptTest, ATypedPasswordIsCutToEightCharactersAndNotEchoed)
{
    serveChallenge(rfbVncAuthOK);
    // The lambda's result becomes the child's exit status, which finish() returns: 0 means
    // authenticated.
    PtySession terminal([this] { return authenticate("nostore:1") ? 0 : 1; });
    // Typing has to wait for the prompt: text sent earlier could be echoed while the terminal's
    // echo is still on.
    ASSERT_TRUE(terminal.waitFor("Password: ")) << terminal.output();
    terminal.type("abcdefghijkl\n");
    EXPECT_EQ(terminal.finish(), 0) << terminal.output();
    ASSERT_TRUE(server.waitForReceived(16));
    // Of the 12 characters typed, only the first eight, "abcdefgh", count.
    EXPECT_EQ(server.received(), responseFor("abcdefgh"));
    const std::string& output = terminal.output();
    EXPECT_NE(output.find("Unable to find password for server=nostore:1"), std::string::npos);
    // Looking for just the first four characters also catches a partial echo.
    EXPECT_EQ(output.find("abcd"), std::string::npos) << output;
}

TEST_F(AuthenticateVNCPromptTest, WithoutAServerTextThePromptFollows)
{
    serveChallenge(rfbVncAuthOK);
    PtySession terminal([this] { return authenticate(nullptr) ? 0 : 1; });
    ASSERT_TRUE(terminal.waitFor("Password: ")) << terminal.output();
    terminal.type("typed\n");
    EXPECT_EQ(terminal.finish(), 0) << terminal.output();
    ASSERT_TRUE(server.waitForReceived(16));
    EXPECT_EQ(server.received(), responseFor("typed"));
}

TEST_F(AuthenticateVNCPromptTest, AnEmptyAnswerFailsAndSendsNothing)
{
    serveChallenge(rfbVncAuthOK);
    PtySession terminal([this] { return authenticate("nostore:1") ? 0 : 1; });
    ASSERT_TRUE(terminal.waitFor("Password: ")) << terminal.output();
    terminal.type("\n");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_NE(terminal.output().find("trevalo: Reading password failed"), std::string::npos)
        << terminal.output();
    expectNothingSent();
}

// An owner whose screen is where the user is asks there, even with a terminal at hand.
TEST_F(AuthenticateVNCPromptTest, WithoutTerminalPromptsTheDelegateAsksInstead)
{
    serveChallenge(rfbVncAuthOK);
    config.terminalPrompts = false;
    engine.delegate.password = [](const std::string&, char* buf, size_t size) {
        snprintf(buf, size, "fromtv");
        return true;
    };
    PtySession terminal([this] { return authenticate("nostore:1") ? 0 : 1; });
    EXPECT_EQ(terminal.finish(), 0) << terminal.output();
    EXPECT_EQ(terminal.output().find("Password: "), std::string::npos) << terminal.output();
    ASSERT_TRUE(server.waitForReceived(16));
    EXPECT_EQ(server.received(), responseFor("fromtv"));
}

TEST_F(AuthenticateVNCPromptTest, AQuitSignalGivesThePromptUpQuietly)
{
    serveChallenge(rfbVncAuthOK);
    PtySession terminal([this] {
        // Installed in the child before the prompt, so that SIGTERM does not kill it by default;
        // the test expects an ordinary exit with status 1.
        deskfeed_catch_quit_signals();
        return authenticate("nostore:1") ? 0 : 1;
    });
    ASSERT_TRUE(terminal.waitFor("Password: ")) << terminal.output();
    terminal.sendSignal(SIGTERM);
    EXPECT_EQ(terminal.finish(std::chrono::seconds(2)), 1) << terminal.output();
    // Unlike an empty answer, a quit must not be reported as a failed read.
    EXPECT_EQ(terminal.output().find("Reading password failed"), std::string::npos)
        << terminal.output();
    expectNothingSent();
}

// Without a terminal (a new session has none) the password comes from the delegate's question,
// and from nowhere when it gives no answer.
class AuthenticateVNCWithoutTerminalTest : public AuthenticateVNCTest {
protected:
    // Runs the exchange in a child of its own session; its exit status: 0 authenticated.
    int authenticateWithoutTerminal(const char* pszServer)
    {
        const pid_t child = fork();
        if (child == 0) {
            // A new session has no controlling terminal, even when the tests themselves were
            // started from one.
            setsid();
            const int status = authenticate(pszServer) ? 0 : 1;
            // _exit does not flush stdio, so buffered output is written here. Using _exit keeps
            // the child from running the exit handlers it inherited from the test process.
            fflush(nullptr);
            _exit(status);
        }
        // If waitpid fails, status stays -1, which does not count as a normal exit, so the method
        // returns -1, as it does for a child killed by a signal. Neither 0 nor 1 can then be
        // mistaken for a result.
        int status = -1;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(AuthenticateVNCWithoutTerminalTest, TheDelegatesAnswerIsThePasswordForThatServer)
{
    serveChallenge(rfbVncAuthOK);
    engine.delegate.password = [](const std::string& server, char* buf, size_t size) {
        if (server != "nostore:1")
            return false;
        snprintf(buf, size, "fromtv");
        return true;
    };
    EXPECT_EQ(authenticateWithoutTerminal("nostore:1"), 0);
    ASSERT_TRUE(server.waitForReceived(16));
    EXPECT_EQ(server.received(), responseFor("fromtv"));
}

TEST_F(AuthenticateVNCWithoutTerminalTest, WithoutAnAnswerReadingFailsAndSendsNothing)
{
    serveChallenge(rfbVncAuthOK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(authenticateWithoutTerminal("nostore:1"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("trevalo: Reading password failed"),
        std::string::npos);
    expectNothingSent();
}

} // namespace
