#include "fake_server.h"
#include "netns_pair.h"
#include "passwd_file.h"
#include "pty_session.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "scratch_dir.h"
#include "session_run.h"

#include <arpa/inet.h>
#include <bit>
#include <csignal>
#include <functional>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <stdio_ext.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr uint16_t width = 32;
constexpr uint16_t height = 16;
constexpr size_t startBytes = 20 + 24 + 10 + 10; // format, encodings, two requests
constexpr size_t requestBytes = 10;

const std::string bell(1, '\x02');
const std::string emptyUpdate("\x00\x00\x00\x00", 4);
// The pixel format the loop asks for: 16-bit 5-6-5 true colour in the host's byte order.
const std::string setPixelFormat565 = std::string("\x00\x00\x00\x00\x10\x10", 6)
    + (std::endian::native == std::endian::big ? '\x01' : '\x00')
    + std::string("\x01\x00\x1f\x00\x3f\x00\x1f\x0b\x05\x00\x00\x00\x00", 13);

// One pixel as the loop asked for it, in the host's byte order.
std::string pixel(Pixel p)
{
    return rfbtest::RfbStream().pixel(p).str();
}

// Standard output turned into a pipe that nobody reads until drain() is called.
class StalledStdout {
public:
    StalledStdout()
    {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe(m_pipe), 0);
        dup2(m_pipe[1], STDOUT_FILENO);
    }
    ~StalledStdout() { restore(); }

    void drain()
    {
        if (!m_reader.joinable()) {
            m_reader = std::thread([this] {
                char bytes[4096];
                for (ssize_t n; (n = read(m_pipe[0], bytes, sizeof bytes)) > 0;) {
                    m_output.append(bytes, n);
                }
            });
        }
    }

    // Puts standard output back and gives all that was written to the pipe.
    std::string restore()
    {
        if (m_saved >= 0) {
            drain();
            fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            close(m_pipe[1]);
            m_reader.join();
            close(m_pipe[0]);
            m_saved = -1;
        }
        return m_output;
    }

private:
    int m_saved = -1;
    int m_pipe[2] = { -1, -1 };
    std::thread m_reader;
    std::string m_output;
};

// How often text occurs in output.
int occurrences(const std::string& output, const std::string& text)
{
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// The target of a session with server.
ConnectTarget targetOf(const FakeServer& server)
{
    return { server.host(), server.port(), "" };
}

// Closes every descriptor from 3 up but the client's end of the connection to port, so that
// a child that runs the session holds nothing else of its parent's.
void keepOnlyTheConnectionTo(int port)
{
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0
            || peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
            close(fd);
    }
}

// Connects a session to a fake server and runs its update loop on a thread of its own.
class UpdateLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        quit_requested = false;
        server = std::make_unique<FakeServer>();
        server->serveSetup(width, height);
        connectSession();
    }

    // A new session with the server, through the set-up.
    void connectSession()
    {
        run = std::make_unique<SessionRun>(SessionConfig {}, targetOf(*server), delegate);
        const ConnectOutcome outcome = run->connectQuietly();
        ASSERT_EQ(outcome.failure, ConnectFailure::None) << outcome.reason;
    }

    void connectToFreshServer()
    {
        run.reset();
        server = std::make_unique<FakeServer>();
        server->serveSetup(width, height);
        connectSession();
    }

    // Starts the loop and waits until it has sent its opening messages.
    void startAndWaitForRequests()
    {
        start();
        ASSERT_TRUE(server->waitForReceived(clientSetupBytes + startBytes));
    }

    void TearDown() override
    {
        if (run && run->started()) {
            run->session.stop();
            result();
        }
        run.reset();
        quit_requested = false;
    }

    Framebuffer framebuffer() { return { vram.data(), width, width, height }; }

    void start()
    {
        testing::internal::CaptureStderr();
        run->start(framebuffer());
    }

    // The loop's result and its diagnostics; fails the test if it does not end in time.
    int result()
    {
        const int value = run->result();
        errors = testing::internal::GetCapturedStderr();
        return value;
    }

    bool ended() { return run->ended(); }

    TestDelegate delegate;
    std::vector<Pixel> vram = std::vector<Pixel>(width * height);
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<SessionRun> run;
    std::string errors;
};

TEST_F(UpdateLoopTest, StartsWithFormatEncodingsAndTwoRequestsBeforeReadingAnything)
{
    startAndWaitForRequests();
    std::string sent = server->received().substr(clientSetupBytes);
    EXPECT_EQ(sent.substr(0, 20), setPixelFormat565);
    EXPECT_EQ(sent.substr(20, 4), std::string("\x02\x00\x00\x05", 4)); // five encodings
    EXPECT_EQ(sent.substr(44),
        std::string("\x03\x00\x00\x00\x00\x00\x00\x20\x00\x10"
                    "\x03\x01\x00\x00\x00\x00\x00\x20\x00\x10",
            20));
    // The framebuffer is the memory given to run, to its last pixel.
    server->send(std::string("\x00\x00\x00\x01", 4) + be16(width - 1) + be16(height - 1) + be16(1)
        + be16(1) + be32(rfbEncodingRaw) + pixel(0x5678));
    ASSERT_TRUE(delegate.waitForUpdates(1));
    EXPECT_EQ(vram.back(), 0x5678);
}

TEST_F(UpdateLoopTest, EachHandledMessageBringsOneMoreRequestAndUpdatesReachTheDelegate)
{
    startAndWaitForRequests();
    const std::string twoRects = std::string("\x00\x00\x00\x02", 4) + be16(0) + be16(0) + be16(1)
        + be16(1) + be32(rfbEncodingRaw) + pixel(0x1234) + be16(1) + be16(0) + be16(1) + be16(1)
        + be32(rfbEncodingRaw) + pixel(0x5678);
    server->send(bell).send(emptyUpdate).send(twoRects);

    ASSERT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + 3 * requestBytes));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server->received().size(), clientSetupBytes + startBytes + 3 * requestBytes);
    EXPECT_EQ(delegate.updates, 2);
    EXPECT_EQ(vram[0], 0x1234);
    EXPECT_EQ(vram[1], 0x5678);
}

TEST_F(UpdateLoopTest, AnUpdateThatCameWithTheServerInitIsReadAheadByTheSetUpAndDrawnFirst)
{
    const std::string update = std::string("\x00\x00\x00\x01", 4) + be16(0) + be16(0) + be16(1)
        + be16(1) + be32(rfbEncodingRaw) + pixel(0x1234);
    auto serveWithUpdate = [&](FakeServer& peer) {
        peer.send("RFB 003.003\n").expect(rfbProtocolVersionLength);
        peer.send(be32(rfbNoAuth)).expect(sizeof(rfbClientInitMsg));
        peer.send(serverInit(width, height, 4) + "fake" + update); // in one segment
    };
    {
        // The set-up alone, to see what it read ahead.
        FakeServer peer;
        serveWithUpdate(peer);
        TestEngine engine;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(connectEngine(engine.s(), peer));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine->stream.BufferedBytes(), static_cast<int>(update.size()));
    }
    run.reset();
    server = std::make_unique<FakeServer>();
    serveWithUpdate(*server);
    connectSession();

    startAndWaitForRequests();
    EXPECT_TRUE(delegate.waitForUpdates(1));
    EXPECT_EQ(delegate.updates, 1);
    EXPECT_EQ(vram[0], 0x1234);
}

TEST_F(UpdateLoopTest, TheNextRequestGoesOutOnceAnUpdatesHeaderIsReadAndNoSecondOneAfterIt)
{
    startAndWaitForRequests();
    // The header of an update with one 1 x 1 Raw rectangle, its pixel held back.
    server->send(std::string("\x00\x00\x00\x01", 4) + be16(0) + be16(0) + be16(1) + be16(1)
        + be32(rfbEncodingRaw));
    ASSERT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + requestBytes));
    EXPECT_EQ(delegate.updates, 0);

    server->send(pixel(0x1234)).send(bell);
    ASSERT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + 2 * requestBytes));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server->received().size(), clientSetupBytes + startBytes + 2 * requestBytes);
    EXPECT_EQ(delegate.updates, 1);
    EXPECT_EQ(vram[0], 0x1234);
}

TEST_F(UpdateLoopTest, AStalledStandardOutputDropsProgressLinesAndNeverStopsTheLoop)
{
    StalledStdout stdoutPipe;
    startAndWaitForRequests();
    // Far more progress output than the pipe holds (about 90 bytes a message).
    constexpr int stalledBells = 3000;
    server->send(std::string(stalledBells, bell[0]));
    ASSERT_TRUE(
        server->waitForReceived(clientSetupBytes + startBytes + stalledBells * requestBytes));

    stdoutPipe.drain();
    std::this_thread::sleep_for(100ms);
    server->send(bell);
    ASSERT_TRUE(
        server->waitForReceived(clientSetupBytes + startBytes + (stalledBells + 1) * requestBytes));
    run->session.stop();
    EXPECT_EQ(result(), kCommStopped);
    const std::string output = stdoutPipe.restore();

    // Each handled message makes three lines, the pass left waiting two; every line either went
    // out or was counted in a note that came out after it.
    const int lines = 3 * (stalledBells + 1) + 2;
    int dropped = 0;
    for (size_t at = output.find('('); at != std::string::npos; at = output.find('(', at + 1)) {
        dropped += atoi(output.c_str() + at + 1);
    }
    EXPECT_GT(dropped, 0);
    EXPECT_THAT(output, HasSubstr(" progress lines dropped)\n"));
    EXPECT_EQ(occurrences(output, "In VNC handler loop\n")
            + occurrences(output, "Calling HandleRFBServerMessage...  ")
            + occurrences(output, "HandleRFBServerMessage returned.\n") + dropped,
        lines);
}

TEST_F(UpdateLoopTest, ProgressLinesThatAStalledStandardOutputCannotTakeAreLeftBehindAtTheEnd)
{
    StalledStdout stdoutPipe;
    startAndWaitForRequests();
    constexpr int bells = 3000;
    server->send(std::string(bells, bell[0]));
    ASSERT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + bells * requestBytes));
    run->session.stop();
    EXPECT_EQ(result(), kCommStopped);
    // Nothing is left for the exit to write into the stalled pipe.
    EXPECT_EQ(__fpending(stdout), 0u);
}

TEST_F(UpdateLoopTest, ATerminalPausedWithCtrlSStopsNeitherTheLoopNorItsEnd)
{
    // The loop runs in a child on a terminal of its own, on the connection made here.
    PtySession terminal([this] {
        // Only the connection stays open, so that the server's close reaches it.
        keepOnlyTheConnectionTo(server->port());
        setvbuf(stdout, nullptr, _IOLBF, 0); // as standard output on a terminal is
        freopen("/dev/null", "w", stderr); // the diagnostics are not what is tested here
        char go[2];
        if (read(STDIN_FILENO, go, sizeof go) != sizeof go) {
            return 100;
        }
        return run->session.run(framebuffer());
    });
    // Ctrl-S pauses the terminal's output before the line that starts the loop arrives.
    terminal.type("\x13g\n");
    constexpr int bells = 3000;
    server->send(std::string(bells, bell[0]));
    EXPECT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + bells * requestBytes));
    server->close();
    EXPECT_EQ(terminal.finish(5s), kCommLost);
}

// A quit signal only flags the quit, which the loop sees after its next message.
TEST_F(UpdateLoopTest, TheQuitFlagIsSeenAfterTheNextMessage)
{
    startAndWaitForRequests();
    quit_requested = true;
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(ended());
    server->send(bell);
    EXPECT_EQ(result(), kCommStopped);
    EXPECT_EQ(errors, "");
}

TEST_F(UpdateLoopTest, OrderlyStopEndsASilentLoopQuietly)
{
    startAndWaitForRequests();
    run->session.stop();
    EXPECT_EQ(result(), kCommStopped);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(server->waitForClientClose());
}

TEST_F(UpdateLoopTest, OrderlyStopBeforeTheLoopStartsIsQuietToo)
{
    run->session.stop();
    start();
    EXPECT_EQ(result(), kCommStopped);
    EXPECT_EQ(errors, "");
}

// The owner stops the session once a quit signal has come, as the program does.
TEST_F(UpdateLoopTest, QuitSignalsEndASilentLoopQuietly)
{
    deskfeed_catch_quit_signals();
    for (int sig : { SIGINT, SIGTERM, SIGQUIT }) {
        // Each signal gets a fresh connection: the stop shut the last one down.
        connectToFreshServer();
        startAndWaitForRequests();
        kill(getpid(), sig);
        while (!quit_requested)
            std::this_thread::yield();
        run->session.stop();
        EXPECT_EQ(result(), kCommStopped) << sig;
        EXPECT_EQ(errors, "");
        EXPECT_TRUE(quit_requested);
        EXPECT_EQ(quit_signal, sig);
        quit_requested = false;
    }
}

TEST_F(UpdateLoopTest, LostConnectionEndsTheLoop)
{
    startAndWaitForRequests();
    server->send(bell).close();
    EXPECT_EQ(result(), kCommLost);
    EXPECT_THAT(errors, HasSubstr("rfb msg\n"));
}

TEST_F(UpdateLoopTest, StreamOutOfStepEndsTheLoop)
{
    startAndWaitForRequests();
    server->send(std::string(1, '\x7f'));
    EXPECT_EQ(result(), kCommLost);
    EXPECT_THAT(errors, HasSubstr("rfb msg\n"));
}

// With Tight offered to another machine and quality=auto, the loop measures the updates: slow
// ones (a 256 x 256 Raw picture in 4 KiB pieces 20 ms apart, about 1.6 Mbit/s) make it send the
// encoding list again with quality 6 in place of 8; fast ones change nothing.
TEST(QualityChoiceTest, TheLoopOffersAnotherQualityWhenTheUpdatesCrossTheThreshold)
{
    NetnsPair machines;
    if (!machines.usable())
        GTEST_SKIP() << machines.reason();
    constexpr uint16_t side = 256;
    const std::string rawPicture = std::string("\x00\x00\x00\x01", 4) + be16(0) + be16(0)
        + be16(side) + be16(side) + be32(rfbEncodingRaw) + std::string(side * side * 2, '\x11');
    const std::string quality8 = be32(0xFFFFFFE8), quality6 = be32(0xFFFFFFE6);
    for (const bool slow : { true, false }) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        std::unique_ptr<FakeServer> server;
        machines.onServer([&] { server = std::make_unique<FakeServer>(NetnsPair::serverAddress); });
        server->serveSetup(side, side);
        TestDelegate delegate;
        SessionRun run(SessionConfig {}, targetOf(*server), delegate);
        ConnectOutcome outcome;
        machines.onClient([&] { outcome = run.connectQuietly(); });
        ASSERT_EQ(outcome.failure, ConnectFailure::None) << outcome.reason;
        const std::vector<size_t> pieces(slow ? rawPicture.size() / 4096 : 0, 4096);
        for (int i = 0; i < 3; ++i)
            server->send(rawPicture, pieces);
        std::vector<Pixel> vram(side * side);
        testing::internal::CaptureStderr();
        run.start({ vram.data(), side, side, side });
        // The list goes out again, if it does, before the delegate hears of the update.
        EXPECT_TRUE(delegate.waitForUpdates(3, 20s));
        run.session.stop();
        run.result();
        testing::internal::GetCapturedStderr();
        // The server reads between the pieces it sends: all that came is there once it has seen
        // the stop close the connection.
        EXPECT_TRUE(server->waitForClientClose());
        const std::string sent = server->received();
        EXPECT_EQ(occurrences(sent, quality8), 1);
        EXPECT_EQ(occurrences(sent, quality6), slow ? 1 : 0);
        EXPECT_TRUE(!slow || sent.find(quality6) > sent.find(quality8));
    }
}

TEST(RfbSessionRun, WithoutAVideoBufferReturnsAtOnceAndSendsNothing)
{
    TestDelegate delegate;
    RfbSession session({}, {}, delegate);
    testing::internal::CaptureStdout();
    EXPECT_EQ(session.run({}), kCommNoVideoBuffer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "deskfeed: pVideoRam is NULL!");
}

TEST(RfbSessionConnect, ReportsEachOutcome)
{
    struct Case {
        ConnectFailure failure;
        const char* progress;
    };
    FakeServer ready;
    ready.serveSetup(8, 8);
    FakeServer refusing;
    refusing.send("RFB 003.003\n").expect(12).send(be32(rfbConnFailed) + be32(2) + "no");
    const std::vector<std::pair<std::string, int>> targets = { { "no-such-host.invalid", 5900 },
        { "127.0.0.1", refusing.port() }, { "127.0.0.1", ready.port() } };
    const Case cases[] = {
        { ConnectFailure::Unreachable,
            "Connecting to server no-such-host.invalid...  Couldn't connect\n" },
        { ConnectFailure::Refused,
            "Connecting to server 127.0.0.1...  Connected to server 127.0.0.1.\n"
            "Initializing connection...  Couldn't initialize\n" },
        { ConnectFailure::None,
            "Connecting to server 127.0.0.1...  Connected to server 127.0.0.1.\n"
            "Initializing connection...  Initialized connection.\n" },
    };
    TestDelegate delegate;
    std::unique_ptr<RfbSession> session;
    for (size_t i = 0; i < targets.size(); ++i) {
        session = std::make_unique<RfbSession>(
            SessionConfig {}, ConnectTarget { targets[i].first, targets[i].second, "" }, delegate);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(session->connect().failure, cases[i].failure);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), cases[i].progress);
    }
    EXPECT_EQ(session->getWidth(), 8u);
    EXPECT_EQ(session->getHeight(), 8u);
}

// How an attempt ends, as the TV tells it: the class and the reason of each kind of failure.
struct OutcomeCase {
    const char* name;
    std::function<void(FakeServer&)> script; // null: nothing listens on the port
    ConnectFailure failure;
    const char* reason; // a part of the reason
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string rfb33 = "RFB 003.003\n";
const std::string rfb38 = "RFB 003.008\n";
const std::string challenge(16, 'c');

class ConnectOutcomeTest : public testing::TestWithParam<OutcomeCase> {
protected:
    void SetUp() override { quit_requested = false; }

    ConnectOutcome connect(int serverPort, SessionConfig config)
    {
        session = std::make_unique<RfbSession>(
            std::move(config), ConnectTarget { "127.0.0.1", serverPort, "" }, delegate);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ConnectOutcome outcome = session->connect();
        stderrText = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return outcome;
    }

    ScratchDir scratch;
    TestDelegate delegate;
    std::unique_ptr<RfbSession> session;
    std::string stderrText;
};

TEST_P(ConnectOutcomeTest, NamesTheFailureAndItsReason)
{
    const OutcomeCase& c = GetParam();
    // A password at hand, so that VNC Authentication reaches the server's verdict.
    SessionConfig config;
    config.setupTimeoutMs = 1000; // the silent server's wait
    config.passwdFile = scratch.file("passwd");
    writePasswdFile(config.passwdFile, "secret");

    std::optional<FakeServer> server;
    int serverPort = 0;
    if (c.script) {
        server.emplace();
        c.script(*server);
        serverPort = server->port();
    } else {
        serverPort = FakeServer().port(); // closed again at once
    }
    const ConnectOutcome outcome = connect(serverPort, std::move(config));
    EXPECT_EQ(outcome.failure, c.failure) << outcome.reason;
    EXPECT_THAT(outcome.reason, HasSubstr(c.reason));
    // The diagnostics on standard error stay as they were.
    EXPECT_NE(stderrText, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectOutcomeTest,
    testing::Values(OutcomeCase { "refused", nullptr, ConnectFailure::Unreachable, "refused" },
        OutcomeCase { "http",
            [](FakeServer& s) { s.send("HTTP/1.1 400 Bad Request\r\n\r\n").close(); },
            ConnectFailure::NotVnc, "does not answer as a VNC server" },
        OutcomeCase { "closed at once", [](FakeServer& s) { s.close(); }, ConnectFailure::NotVnc,
            "without a word" },
        OutcomeCase { "silent", [](FakeServer& s) { s.expect(12); }, ConnectFailure::Silent,
            "did not answer within 1 s" },
        OutcomeCase { "server reason",
            [](FakeServer& s) {
                s.send(rfb33).expect(12).send(be32(0) + be32(20) + "Too many connections");
            },
            ConnectFailure::Refused, "Too many connections" },
        OutcomeCase { "VeNCrypt", [](FakeServer& s) { s.send(rfb33).expect(12).send(be32(19)); },
            ConnectFailure::UnsupportedSecurity, "VeNCrypt (number 19)" },
        OutcomeCase { "unnamed type",
            [](FakeServer& s) { s.send(rfb33).expect(12).send(be32(77)); },
            ConnectFailure::UnsupportedSecurity, "number 77" },
        OutcomeCase { "3.8 types we do not speak",
            [](FakeServer& s) {
                // Nor in 3.3, where Trevalo tries once more: the 3.8 list is what the user hears.
                s.send(rfb38).expect(12).send("\x01\x1e").acceptNext();
                s.send(rfb38).expect(12).send(be32(30));
            },
            ConnectFailure::UnsupportedSecurity,
            "It offers only security types Trevalo does not speak: Apple Remote Desktop (30)" },
        OutcomeCase { "VeNCrypt sub-type we do not speak",
            [](FakeServer& s) {
                s.send(rfb38).expect(12).send("\x01\x13");
                s.expect(1).send(std::string("\x00\x02", 2)).expect(2);
                s.send(std::string("\x00\x01", 2) + be32(263));
            },
            ConnectFailure::UnsupportedSecurity,
            "It offers only VeNCrypt sub-types Trevalo does not speak: TLSSASL (263)." },
        OutcomeCase { "3.8 password refused in the server's words",
            [](FakeServer& s) {
                s.send(rfb38).expect(12).send("\x01\x02");
                s.expect(1).send(challenge).expect(16).send(be32(1) + be32(3) + "bad");
            },
            ConnectFailure::WrongPassword, "The server says: bad" },
        OutcomeCase { "wrong password",
            [](FakeServer& s) {
                s.send(rfb33).expect(12).send(be32(2) + challenge).expect(16).send(be32(1));
            },
            ConnectFailure::WrongPassword, "did not accept" },
        OutcomeCase { "closed in the set-up",
            [](FakeServer& s) { s.send(rfb33).expect(12).send(be32(1)).expect(1).close(); },
            ConnectFailure::NotVnc, "during the set-up" },
        OutcomeCase {
            "connected", [](FakeServer& s) { s.serveSetup(8, 8); }, ConnectFailure::None, "" }));

// Cancelled from another thread, an attempt ends at once, whatever it waits for, and quietly.
// A loopback listener whose accept queue is full: a further connect waits for an answer to its
// SYN that never comes.
class FullListener {
public:
    FullListener()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_listener, 0);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        connect(m_filler, reinterpret_cast<sockaddr*>(&address), length);
    }
    ~FullListener()
    {
        close(m_filler);
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = socket(AF_INET, SOCK_STREAM, 0);
    int m_filler = socket(AF_INET, SOCK_STREAM, 0);
    int m_port = 0;
};

// Cancelled from another thread, an attempt ends at once and quietly, whether it waits in
// connect, for the server's first word, or on the second connection of the 3.8 retry.
TEST(ConnectCancelTest, EndsAWaitingAttemptAtOnceWithoutDiagnostics)
{
    enum class Waits { InConnect, ForVersion, OnRetry };
    TestDelegate delegate;
    std::unique_ptr<RfbSession> session;
    for (Waits waits : { Waits::InConnect, Waits::ForVersion, Waits::OnRetry }) {
        const bool bInConnect = waits == Waits::InConnect;
        SCOPED_TRACE(int(waits));
        FullListener full;
        // Accepts and never answers (on the retry in 3.3: after a 3.8 list of nothing spoken).
        FakeServer silent;
        if (waits == Waits::OnRetry)
            silent.send("RFB 003.008\n")
                .expect(12)
                .send("\x01\x1e")
                .acceptNext()
                .send("RFB 003.008\n");
        session = std::make_unique<RfbSession>(SessionConfig {},
            ConnectTarget { "127.0.0.1", bInConnect ? full.port() : silent.port(), "" }, delegate);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto attempt = std::async(std::launch::async, [&] { return session->connect(); });
        ASSERT_EQ(attempt.wait_for(200ms), std::future_status::timeout);
        const auto cancelled = std::chrono::steady_clock::now();
        session->stop();
        ASSERT_EQ(attempt.wait_for(1s), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 500ms);
        EXPECT_EQ(attempt.get().failure, ConnectFailure::Cancelled);
        testing::internal::GetCapturedStdout();
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        if (waits == Waits::OnRetry)
            EXPECT_THAT(diagnostics,
                testing::EndsWith("connecting again with RFB 3.3\ntrevalo: VNC server "
                                  "supports protocol version 3.8 (viewer 3.3)\n"));
        else
            EXPECT_EQ(diagnostics, "");
        if (!bInConnect) {
            EXPECT_TRUE(silent.waitForClientClose());
        }
    }

    // A stopped session stays stopped: connecting it again connects nothing.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(session->connect().failure, ConnectFailure::Cancelled);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A server may stay silent between messages however long; one silent in the middle of a
// message (its kernel answering the keepalives) counts as gone once the set-up's bound has
// passed, so that the reconnecting notice follows instead of a frozen picture.
TEST(StalledMessageTest, OnlyAMessageCutShortTimesOut)
{
    SessionConfig config;
    config.setupTimeoutMs = 300;
    FakeServer server;
    server.serveSetup(32, 16);
    TestDelegate delegate;
    SessionRun run(config, { server.host(), server.port(), "" }, delegate);
    ASSERT_EQ(run.connectQuietly().failure, ConnectFailure::None);
    rfbtest::TestFramebuffer framebuffer(32, 16);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.start(framebuffer.framebuffer());
    std::this_thread::sleep_for(3 * 300ms);
    EXPECT_FALSE(run.ended()) << "an idle server is no fault";
    // An update of one rectangle, and only half of that rectangle's header.
    server.send(std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8));
    EXPECT_EQ(run.result(), kCommLost);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(), "trevalo: read: Connection timed out\nrfb msg\n");
}

} // namespace
