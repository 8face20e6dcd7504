// Hostile servers, end to end: a fake server on loopback serves a real set-up, then whatever it
// likes, while a session's update loop runs on its own thread as in the viewer. In every case: no
// crash and no access outside the video buffer (ASan and the buffer's guard pixels), memory
// bounded, the documented diagnostic, and the loop ended with kCommLost where the stream can no
// longer be trusted, or still running where the message could be handled.
#include "fake_server.h"
#include "passwd_file.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "scratch_dir.h"
#include "session_run.h"
#include "tight_stream.h"
#include "zrle_stream.h"

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using rfbtest::RfbStream;
using rfbtest::TestFramebuffer;
using rfbtest::TightEncoder;
using rfbtest::UpdateBuilder;
using rfbtest::ZrleEncoder;

namespace {

constexpr uint16_t W = 32, H = 16;
constexpr Pixel A = 0x1111, B = 0x2222, C = 0x3333;
// What the loop sends before it reads anything: SetPixelFormat, SetEncodings with five
// encodings, a full and an incremental update request.
constexpr size_t startBytes = 20 + 24 + 10 + 10;
constexpr size_t requestBytes = 10;
// However hostile the stream, the viewer's peak memory may not grow by more than this.
constexpr long memoryBoundKb = 64 * 1024;

const std::string lostByClose = "trevalo: read failed\nrfb msg\n";

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(strlen(field)));
    return 0;
}

// Peak resident memory grown since the mark was set.
class MemoryMark {
public:
    MemoryMark()
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // restarts the peak at the current size
        m_start = statusKb("VmRSS:");
    }
    long grownKb() const { return statusKb("VmHWM:") - m_start; }

private:
    long m_start;
};

// A server message of the hostile table and what it must lead to.
struct LoopCase {
    const char* name;
    RfbStream message;
    enum { Stays, Closes, Resets } then; // what the server does after the message
    int result; // kCommStopped when the loop must carry on until stopped
    std::string err;
    std::optional<Pixel> corner = {}; // the bottom-right pixel afterwards
};

// What a session left behind.
struct Outcome {
    int result = -1;
    std::string err, out;
};

class HostileServerTest : public testing::Test {
protected:
    void SetUp() override { quit_requested = false; }
    void TearDown() override { closeConnection(); }

    void closeConnection() { run.reset(); }

    // A fake server that has served a set-up to a new session and will wait for the loop's
    // opening messages before its next step.
    std::unique_ptr<FakeServer> connectedServer()
    {
        auto server = std::make_unique<FakeServer>();
        server->serveSetup(W, H);
        run = std::make_unique<SessionRun>(
            config, ConnectTarget { server->host(), server->port(), "" }, delegate);
        const ConnectOutcome connected = run->connectQuietly();
        EXPECT_EQ(connected.failure, ConnectFailure::None) << connected.reason;
        server->expect(startBytes);
        return server;
    }

    // Runs the update loop into fb; whileRunning acts as the user would, then returns.
    Outcome runLoop(TestFramebuffer& fb, const std::function<void()>& whileRunning)
    {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        run->start(fb.framebuffer());
        whileRunning();
        Outcome outcome;
        outcome.result = run->result();
        outcome.out = testing::internal::GetCapturedStdout();
        outcome.err = testing::internal::GetCapturedStderr();
        return outcome;
    }

    void stop() { run->session.stop(); }

    // Serves c.message after the set-up. A case that the loop survives must leave the stream
    // in step: a Bell after it is read as one, and the loop asks for the update after that (the
    // second request since the set-up, as an update's own goes out once its header is read).
    // It is then stopped as Exit would.
    void runCase(const LoopCase& c)
    {
        SCOPED_TRACE(c.name);
        const MemoryMark memory;
        auto server = connectedServer();
        TestFramebuffer fb(W, H);
        server->send(std::string(c.message.bytes.begin(), c.message.bytes.end()));
        if (c.result == kCommStopped)
            server->send(std::string(1, rfbBell));
        if (c.then == LoopCase::Closes) {
            // A whole update header brings the next request at once; a server that reads it
            // before closing closes in order (a close with bytes unread resets).
            if (c.message.bytes.size() >= sizeof(rfbFramebufferUpdateMsg)
                && c.message.bytes[0] == rfbFramebufferUpdate)
                server->expect(requestBytes);
            server->close();
        }
        if (c.then == LoopCase::Resets)
            server->reset();
        const Outcome outcome = runLoop(fb, [&] {
            if (c.result != kCommStopped)
                return;
            EXPECT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + 2 * requestBytes));
            stop();
        });
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_TRUE(fb.outsideUntouched());
        if (c.corner) {
            EXPECT_EQ(fb.at(W - 1, H - 1), *c.corner);
        }
        EXPECT_LT(memory.grownKb(), memoryBoundKb);
        closeConnection();
    }

    SessionConfig config;
    TestDelegate delegate;
    std::unique_ptr<SessionRun> run;
};

RfbStream update(const UpdateBuilder& u)
{
    return u.message();
}

UpdateBuilder oneHeader(int x, int y, int w, int h, uint32_t encoding)
{
    UpdateBuilder u;
    u.header(x, y, w, h, encoding);
    return u;
}

// An RRE or CoRRE rectangle of the given size at (x, y) with background A, announcing
// nSubrects and carrying the sub-rectangles (pixel, x, y, w, h) given.
RfbStream subrectUpdate(uint32_t encoding, int x, int y, int w, int h, uint32_t nSubrects,
    std::initializer_list<std::array<int, 5>> subrects)
{
    UpdateBuilder u = oneHeader(x, y, w, h, encoding);
    u.body().u32(nSubrects).pixel(A);
    for (const auto& [pixel, sx, sy, sw, sh] : subrects) {
        u.body().pixel(pixel);
        for (const int field : { sx, sy, sw, sh })
            encoding == rfbEncodingRRE ? u.body().u16(field) : u.body().u8(field);
    }
    return u.message();
}

TEST_F(HostileServerTest, RectanglesAndUnknownMessagesThatPutTheStreamOutOfStepEndTheSession)
{
    const LoopCase cases[] = {
        { "past the right edge", update(oneHeader(1, 0, W, 1, rfbEncodingRaw)), LoopCase::Stays,
            kCommLost, "trevalo: rect too large: 32x1 at (1, 0)\nrfb msg\n" },
        { "past the bottom edge", update(oneHeader(0, H - 1, 1, 2, rfbEncodingRRE)),
            LoopCase::Stays, kCommLost, "trevalo: rect too large: 1x2 at (0, 15)\nrfb msg\n" },
        { "x + w wrapping at 16 bits", update(oneHeader(65535, 0, 2, 1, rfbEncodingRaw)),
            LoopCase::Stays, kCommLost, "trevalo: rect too large: 2x1 at (65535, 0)\nrfb msg\n" },
        { "y + h wrapping at 16 bits", update(oneHeader(0, 65530, 1, 7, rfbEncodingHextile)),
            LoopCase::Stays, kCommLost, "trevalo: rect too large: 1x7 at (0, 65530)\nrfb msg\n" },
        { "message type 4", RfbStream().u8(4), LoopCase::Stays, kCommLost,
            "trevalo: unknown message type 4 from VNC server\nrfb msg\n" },
        { "message type 255", RfbStream().u8(255), LoopCase::Stays, kCommLost,
            "trevalo: unknown message type 255 from VNC server\nrfb msg\n" },
        { "encoding 3", update(oneHeader(0, 0, 1, 1, 3)), LoopCase::Stays, kCommLost,
            "trevalo: unknown rect encoding 3\nrfb msg\n" },
        { "a pseudo-encoding", update(oneHeader(0, 0, 1, 1, 0xFFFFFF21)), LoopCase::Stays,
            kCommLost, "trevalo: unknown rect encoding -223\nrfb msg\n" },
    };
    for (const LoopCase& c : cases)
        runCase(c);
}

// A ZRLE rectangle of 4 x 2 pixels at the corner whose inflated data is tiles.
RfbStream zrleUpdate(const RfbStream& tiles)
{
    ZrleEncoder encoder;
    UpdateBuilder u;
    encoder.rectFromData(u, { W - 4, H - 2, 4, 2 }, tiles);
    return u.message();
}

TEST_F(HostileServerTest, CorruptZrleDataEndsTheSession)
{
    UpdateBuilder notZlib = oneHeader(0, 0, 1, 1, rfbEncodingZRLE);
    notZlib.body().u32(8).u32(0x01020304).u32(0x05060708); // length, then no zlib header
    const std::string corrupt = "trevalo: corrupt ZRLE data: ";
    const LoopCase cases[] = {
        { "not a zlib stream", notZlib.message(), LoopCase::Stays, kCommLost,
            corrupt + "incorrect header check\nrfb msg\n" },
        { "a palette of 17 colours", zrleUpdate(RfbStream().u8(17)), LoopCase::Stays, kCommLost,
            corrupt + "an unknown tile sub-encoding\nrfb msg\n" },
        { "a palette index past the palette",
            zrleUpdate(RfbStream().u8(130).pixel(A).pixel(B).u8(5)), LoopCase::Stays, kCommLost,
            corrupt + "a palette index past the palette\nrfb msg\n" },
        { "a run past the tile", zrleUpdate(RfbStream().u8(128).pixel(A).u8(255).u8(255)),
            LoopCase::Stays, kCommLost, corrupt + "a run past the end of its tile\nrfb msg\n" },
    };
    for (const LoopCase& c : cases)
        runCase(c);
}

// A Tight rectangle of 4 x 2 pixels at the corner whose data (after the header) is data.
RfbStream tightUpdate(const RfbStream& data)
{
    UpdateBuilder u = oneHeader(W - 4, H - 2, 4, 2, rfbEncodingTight);
    u.body().append(data);
    return u.message();
}

// A JPEG of w x h for the corner rectangle, padded to length bytes when that is longer.
RfbStream jpegData(int w, int h, uint32_t length = 0)
{
    RfbStream image = rfbtest::jpegOf(rfbtest::Picture(w, h, C), { 0, 0, w, h }, 90);
    image.bytes.resize(std::max<size_t>(length, image.size()), 0);
    RfbStream s;
    return rfbtest::compactLength(s.u8(0x90), static_cast<uint32_t>(image.size())).append(image);
}

TEST_F(HostileServerTest, TightDataThatCannotBeTrustedEndsTheSession)
{
    const std::string corrupt = "trevalo: corrupt Tight data: ";
    std::vector<LoopCase> cases;
    for (const unsigned control : { 0xA0u, 0xB1u, 0xC2u, 0xD4u, 0xE8u, 0xFFu }) {
        char err[64];
        snprintf(err, sizeof err, "an unknown compression control 0x%02x\nrfb msg\n", control);
        cases.push_back({ "compression control", tightUpdate(RfbStream().u8(control)),
            LoopCase::Stays, kCommLost, corrupt + err });
    }
    for (const unsigned filter : { 3u, 255u })
        cases.push_back({ "filter", tightUpdate(RfbStream().u8(0x40).u8(filter)), LoopCase::Stays,
            kCommLost, corrupt + "an unknown filter " + std::to_string(filter) + "\nrfb msg\n" });
    const RfbStream threeColours = RfbStream().u8(0x40).u8(1).u8(2).pixel(A).pixel(B).pixel(C);
    cases.push_back({ "a palette index past the palette",
        tightUpdate(RfbStream(threeColours).u32(0x00010203).u32(0x00010200)), LoopCase::Stays,
        kCommLost, corrupt + "a palette index past the palette\nrfb msg\n" });
    cases.push_back({ "not a zlib stream",
        tightUpdate(RfbStream().u8(0x00).u8(8).u32(0x01020304).u32(0x05060708)), LoopCase::Stays,
        kCommLost, corrupt + "incorrect header check\nrfb msg\n" });
    RfbStream notJpeg = RfbStream().u8(0x90).u8(40);
    notJpeg.bytes.resize(notJpeg.size() + 40, 0);
    cases.push_back({ "JPEG data that is not JPEG", tightUpdate(notJpeg), LoopCase::Stays,
        kCommLost, corrupt + "Not a JPEG file: starts with 0x00 0x00\nrfb msg\n" });
    cases.push_back(
        { "a JPEG larger than its rectangle", tightUpdate(jpegData(5, 2)), LoopCase::Stays,
            kCommLost, corrupt + "a JPEG image of 5 x 2 in a rectangle of 4 x 2\nrfb msg\n" });
    cases.push_back(
        { "a JPEG smaller than its rectangle", tightUpdate(jpegData(4, 1)), LoopCase::Stays,
            kCommLost, corrupt + "a JPEG image of 4 x 1 in a rectangle of 4 x 2\nrfb msg\n" });
    for (const LoopCase& c : cases)
        runCase(c);
}

// The palette's size byte is one less than the number of colours, so sizes 0 and 257 cannot be
// sent: its limits are 1 and 256 colours. Reset bits for streams never used reset nothing
// harmful; LastRect ends an update wherever it comes.
TEST_F(HostileServerTest, TightAtItsLimitsKeepsTheSessionGoing)
{
    RfbStream oneColour = RfbStream().u8(0x40).u8(1).u8(0).pixel(C).u8(0x00).u8(0x00);
    RfbStream allColours = RfbStream().u8(0x40).u8(1).u8(255);
    for (int i = 0; i < 256; ++i)
        allColours.pixel(static_cast<Pixel>(i == 255 ? C : i));
    allColours.u32(0xFFFFFFFF)
        .u32(0xFFFFFFFF); // 8 indices of 255, below the size worth compressing
    auto lastRectAfter = [](int nRects, bool fillFirst) {
        RfbStream s;
        s.u8(rfbFramebufferUpdate).u8(0).u16(nRects);
        if (fillFirst)
            s.rectHeader(W - 1, H - 1, 1, 1, rfbEncodingTight).u8(0x80).pixel(C);
        return s.rectHeader(0, 0, 0, 0, rfbEncodingLastRect);
    };
    const LoopCase cases[] = {
        { "reset bits of streams never used", tightUpdate(RfbStream().u8(0x8F).pixel(C)),
            LoopCase::Stays, kCommStopped, "", C },
        { "a palette of one colour", tightUpdate(oneColour), LoopCase::Stays, kCommStopped, "", C },
        { "a palette of 256 colours", tightUpdate(allColours), LoopCase::Stays, kCommStopped, "",
            C },
        { "JPEG data longer than its image", tightUpdate(jpegData(4, 2, 5000)), LoopCase::Stays,
            kCommStopped, "" },
        { "LastRect first", lastRectAfter(65535, false), LoopCase::Stays, kCommStopped, "" },
        { "LastRect alone", lastRectAfter(1, false), LoopCase::Stays, kCommStopped, "" },
        { "LastRect after a fill", lastRectAfter(65535, true), LoopCase::Stays, kCommStopped, "",
            C },
    };
    for (const LoopCase& c : cases)
        runCase(c);
}

TEST_F(HostileServerTest, BoxesReachingOutsideAreClippedAndTheSessionGoesOn)
{
    // Each box reaches past its rectangle to the framebuffer's corner and beyond it.
    UpdateBuilder edgeTile = oneHeader(W - 20, H - 4, 20, 4, rfbEncodingHextile);
    edgeTile.body().u8(rfbHextileBackgroundSpecified).pixel(A); // the 16 x 4 tile
    edgeTile.body().u8(rfbHextileForegroundSpecified | rfbHextileAnySubrects).pixel(C).u8(1);
    edgeTile.body().u8(0x00).u8(0xFF); // the 4 x 4 tile's sub-rectangle: 16 x 16
    UpdateBuilder innerTile = oneHeader(0, 0, 3, 3, rfbEncodingHextile);
    innerTile.body().u8(rfbHextileAnySubrects | rfbHextileSubrectsColoured).u8(1);
    innerTile.body().pixel(B).u8(0x22).u8(0xFF); // from (2, 2) of a 3 x 3 tile, 16 x 16
    const LoopCase cases[] = {
        { "RRE",
            subrectUpdate(rfbEncodingRRE, W - 4, H - 4, 2, 2, 2,
                { { C, 1, 1, 100, 100 }, { B, 60000, 60000, 5, 5 } }),
            LoopCase::Stays, kCommStopped, "", C },
        { "CoRRE",
            subrectUpdate(rfbEncodingCoRRE, W - 4, H - 4, 2, 2, 2,
                { { C, 1, 1, 255, 255 }, { B, 250, 250, 5, 5 } }),
            LoopCase::Stays, kCommStopped, "", C },
        { "Hextile edge tile 4 wide with a sub-rectangle 16 wide", edgeTile.message(),
            LoopCase::Stays, kCommStopped, "", C },
        { "Hextile sub-rectangle past its rectangle", innerTile.message(), LoopCase::Stays,
            kCommStopped, "" },
        { "CopyRect source past the corner",
            update(UpdateBuilder().copyRect({ 0, 0, 8, 8 }, W - 2, H - 2)), LoopCase::Stays,
            kCommStopped, "" },
        { "CopyRect source far outside",
            update(UpdateBuilder().copyRect({ 0, 0, W, H }, 65535, 65535)), LoopCase::Stays,
            kCommStopped, "" },
    };
    for (const LoopCase& c : cases)
        runCase(c);
}

TEST_F(HostileServerTest, HugeCountsAndLengthsCostNoMemoryAndFailWhenTheDataStops)
{
    RfbStream cutText;
    cutText.u8(rfbServerCutText).u8(0).u16(0).u32(0xFFFFFFFF); // type, padding, length
    cutText.bytes.resize(cutText.size() + 100000, 'x');
    std::vector<LoopCase> cases;
    for (const uint32_t encoding : { rfbEncodingRRE, rfbEncodingCoRRE })
        for (const uint32_t count : { 0x20000001u, 0xFFFFFFFFu })
            cases.push_back({ "nSubrects",
                subrectUpdate(
                    encoding, 0, 0, W, H, count, { { B, 0, 0, 1, 1 }, { C, 1, 1, 2, 2 } }),
                LoopCase::Closes, kCommLost, lostByClose });
    cases.push_back(
        { "cut text of 0xFFFFFFFF bytes", cutText, LoopCase::Closes, kCommLost, lostByClose });
    // A huge compressed length ahead of a short stream of solid tiles over the whole desktop.
    RfbStream solidTiles;
    solidTiles.u8(1).pixel(B);
    ZrleEncoder encoder;
    UpdateBuilder zrle = oneHeader(0, 0, W, H, rfbEncodingZRLE);
    zrle.body().u32(0xFFFFFFFF).append(encoder.compress(solidTiles));
    cases.push_back({ "ZRLE length of 0xFFFFFFFF bytes", zrle.message(), LoopCase::Closes,
        kCommLost, lostByClose });
    // The largest compact length ahead of a short stream, for JPEG data and for zlib data.
    RfbStream longJpeg = RfbStream().u8(0x90).u8(0xFF).u8(0xFF).u8(0xFF);
    longJpeg.append(rfbtest::jpegOf(rfbtest::Picture(W, H, B), { 0, 0, W, H }, 90));
    TightEncoder tight;
    RfbStream longZlib = RfbStream().u8(0x00).u8(0xFF).u8(0xFF).u8(0xFF);
    longZlib.append(tight.compress(0, RfbStream().pixel(B).pixel(B).pixel(B).pixel(B)));
    for (const RfbStream& data : { longJpeg, longZlib }) {
        UpdateBuilder u = oneHeader(0, 0, W, H, rfbEncodingTight);
        u.body().append(data);
        cases.push_back({ "Tight length of 4194303 bytes", u.message(), LoopCase::Closes, kCommLost,
            lostByClose });
    }
    cases.push_back({ "cut text, then a reset", cutText, LoopCase::Resets, kCommLost,
        "trevalo: read: Connection reset by peer\nrfb msg\n" });
    for (const LoopCase& c : cases)
        runCase(c);
}

TEST_F(HostileServerTest, AllColourMapEntriesAreConsumedAndReported)
{
    constexpr int nColours = 65535;
    RfbStream s;
    s.u8(rfbSetColourMapEntries).u8(0).u16(0).u16(nColours); // type, padding, first, count
    for (int i = 0; i < nColours; ++i)
        s.u16(i).u16(65535 - i).u16(0); // red, green, blue
    auto server = connectedServer();
    TestFramebuffer fb(W, H);
    server->send(std::string(s.bytes.begin(), s.bytes.end()));
    const Outcome outcome = runLoop(fb, [&] {
        EXPECT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + requestBytes));
        stop();
    });
    EXPECT_EQ(outcome.result, kCommStopped);
    EXPECT_EQ(outcome.err, "");
    size_t reports = 0;
    for (size_t at = 0; (at = outcome.out.find("palette not implemented", at)) != std::string::npos;
         ++at)
        ++reports;
    EXPECT_EQ(reports, size_t { nColours });
}

// Every byte offset at which a server may close: n bytes of the message, then the end.
TEST_F(HostileServerTest, AnUpdateCutAtAnyByteEndsTheSession)
{
    const rfbtest::Picture pic(W, H, B);
    const RfbStream full = UpdateBuilder()
                               .raw(pic, { 0, 0, 3, 2 })
                               .copyRect({ 4, 4, 2, 2 }, 0, 0)
                               .rre(pic, { 0, 8, 4, 4 })
                               .corre(pic, { 8, 8, 4, 4 })
                               .hextile(pic, { 0, 0, 18, 3 })
                               .message();
    for (size_t n = 0; n < full.size(); ++n) {
        RfbStream cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + n);
        runCase({ "cut update", cut, LoopCase::Closes, kCommLost, lostByClose });
    }
}

// The server's side of a set-up as steps: what it sends, and how many bytes it waits for
// from the client after each.
struct SetupStep {
    std::string send;
    size_t expect;
};

class HostileSetupTest : public HostileServerTest {
protected:
    // Connects a session to a server that sends only the first n bytes of the steps (waiting
    // for the client's answers as a server would), then extra, then closes. 0 ready, 1
    // connecting failed, 2 the set-up failed, as the progress lines tell.
    int runSetup(const std::vector<SetupStep>& steps, size_t n, const std::string& extra = "")
    {
        FakeServer server;
        for (const SetupStep& step : steps) {
            server.send(step.send.substr(0, n));
            if (n < step.send.size())
                break;
            n -= step.send.size();
            server.expect(step.expect);
        }
        server.send(extra).close();
        RfbSession session(config, { server.host(), server.port(), "" }, delegate);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const ConnectOutcome outcome = session.connect();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        if (outcome.failure == ConnectFailure::None)
            return 0;
        return out.ends_with("Couldn't initialize\n") ? 2 : 1;
    }

    std::string out, err;
};

size_t totalSent(const std::vector<SetupStep>& steps)
{
    size_t total = 0;
    for (const SetupStep& step : steps)
        total += step.send.size();
    return total;
}

TEST_F(HostileSetupTest, ASetUpCutAtAnyByteFailsWithTheReadDiagnostic)
{
    const std::string init = serverInit(W, H, 4) + "desk";
    // A newer server may close after our 3.3 to refuse it; the cuts of that exchange are the
    // 3.8 table's.
    const std::vector<SetupStep> noAuth {
        { "RFB 003.003\n", rfbProtocolVersionLength },
        { be32(rfbNoAuth), sizeof(rfbClientInitMsg) },
        { init, 0 },
    };
    const std::vector<SetupStep> vncAuth {
        { "RFB 003.003\n", rfbProtocolVersionLength },
        { be32(rfbVncAuth) + std::string(rfbChallengeLength, '\x5a'), rfbChallengeLength },
        { be32(rfbVncAuthOK), sizeof(rfbClientInitMsg) },
        { init, 0 },
    };
    ScratchDir dir;
    const std::string passwd = dir.file("passwd");
    writePasswdFile(passwd, "secret");
    config.passwdFile = passwd;

    for (const auto* steps : { &noAuth, &vncAuth }) {
        EXPECT_EQ(runSetup(*steps, totalSent(*steps)), 0) << err;
        for (size_t n = 0; n < totalSent(*steps); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(runSetup(*steps, n), 2);
            EXPECT_TRUE(err.ends_with("trevalo: read failed\n")) << err;
            EXPECT_TRUE(out.ends_with("Couldn't initialize\n")) << out;
        }
    }
}

TEST_F(HostileSetupTest, A38SetUpCutAtAnyByteFailsWithTheReadDiagnostic)
{
    const std::string init = serverInit(W, H, 4) + "desk";
    const std::vector<SetupStep> vncAuth {
        { "RFB 003.008\n", rfbProtocolVersionLength },
        { std::string("\x03\x10\x02\x01", 4), 1 },
        { std::string(rfbChallengeLength, '\x5a'), rfbChallengeLength },
        { be32(rfbVncAuthOK), sizeof(rfbClientInitMsg) },
        { init, 0 },
    };
    ScratchDir dir;
    const std::string passwd = dir.file("passwd");
    writePasswdFile(passwd, "secret");
    config.passwdFile = passwd;
    config.protocolChoice = ProtocolChoice::Rfb38;

    EXPECT_EQ(runSetup(vncAuth, totalSent(vncAuth)), 0) << err;
    for (size_t n = 0; n < totalSent(vncAuth); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(runSetup(vncAuth, n), 2);
        EXPECT_TRUE(err.ends_with("trevalo: read failed\n")) << err;
    }
}

// VeNCrypt's exchange before TLS (its version, status, sub-type list and acceptance) cut at
// any byte; a server that then closes instead of answering the TLS handshake fails it.
TEST_F(HostileSetupTest, AVeNCryptExchangeCutAtAnyByteFailsWithTheReadDiagnostic)
{
    const std::vector<SetupStep> veNCrypt {
        { "RFB 003.008\n", rfbProtocolVersionLength },
        { std::string("\x01\x13", 2), 1 },
        { std::string("\x00\x02", 2), 2 },
        { std::string("\x00\x02", 2) + be32(258) + be32(257), 4 },
        { "\x01", 0 },
    };
    config.protocolChoice = ProtocolChoice::Rfb38;
    EXPECT_EQ(runSetup(veNCrypt, totalSent(veNCrypt)), 2);
    EXPECT_NE(err.find("trevalo: TLS handshake failed: "), std::string::npos) << err;
    for (size_t n = 0; n < totalSent(veNCrypt); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(runSetup(veNCrypt, n), 2);
        EXPECT_TRUE(err.ends_with("trevalo: read failed\n")) << err;
    }
}

// The 3.8 list and its reasons: a count of 0 with a huge reason, a list of the largest count,
// and a failure reason after the result, none allocating what the server names.
TEST_F(HostileSetupTest, The38SecurityListAndReasonsAreBounded)
{
    struct Case {
        const char* name;
        std::vector<SetupStep> steps;
        const char* err;
    };
    const std::string allTypes = [] {
        std::string list(1, '\xff');
        // Every type but the three we speak.
        for (int type = 0; type < 255; ++type)
            list += static_cast<char>(type == 1 || type == 2 || type == 19 ? 3 : type);
        return list;
    }();
    const Case cases[] = {
        { "no types, huge reason",
            { { "RFB 003.008\n", rfbProtocolVersionLength },
                { std::string(1, '\0') + be32(0xFFFFFFFF), 0 } },
            "trevalo: failure reason from VNC server is too long (4294967295 bytes, at most "
            "1048576)\n" },
        { "255 types, none ours",
            { { "RFB 003.008\n", rfbProtocolVersionLength }, { allTypes, 0 } }, "type 254\n" },
        { "huge reason after None",
            { { "RFB 003.008\n", rfbProtocolVersionLength }, { std::string("\x01\x01", 2), 1 },
                { be32(1) + be32(0xFFFFFFFF), 0 } },
            "trevalo: failure reason from VNC server is too long (4294967295 bytes, at most "
            "1048576)\n" },
    };
    config.protocolChoice = ProtocolChoice::Rfb38;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryMark memory;
        EXPECT_EQ(runSetup(c.steps, totalSent(c.steps), std::string(100000, 'n')), 2);
        EXPECT_TRUE(err.ends_with(c.err)) << err;
        EXPECT_LT(memory.grownKb(), memoryBoundKb);
    }
}

TEST_F(HostileSetupTest, HugeNameAndReasonLengthsAreRefusedWithoutAllocating)
{
    struct Case {
        const char* name;
        std::vector<SetupStep> steps;
        const char* err;
    };
    const Case cases[] = {
        { "desktop name",
            { { "RFB 003.003\n", rfbProtocolVersionLength }, { be32(rfbNoAuth), 1 },
                { serverInit(W, H, 0xFFFFFFFF), 0 } },
            "trevalo: desktop name from VNC server is too long (4294967295 bytes, at most "
            "1048576)\n" },
        { "failure reason",
            { { "RFB 003.003\n", rfbProtocolVersionLength },
                { be32(rfbConnFailed) + be32(0xFFFFFFFF), 0 } },
            "trevalo: failure reason from VNC server is too long (4294967295 bytes, at most "
            "1048576)\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryMark memory;
        EXPECT_EQ(runSetup(c.steps, totalSent(c.steps), std::string(100000, 'n')), 2);
        EXPECT_TRUE(err.ends_with(c.err)) << err;
        EXPECT_LT(memory.grownKb(), memoryBoundKb);
    }
}

TEST_F(HostileServerTest, AServerSilentInTheMiddleOfAMessageIsLeftAtOnceOnStop)
{
    auto server = connectedServer();
    TestFramebuffer fb(W, H);
    const RfbStream whole = update(oneHeader(0, 0, W, H, rfbEncodingRaw));
    server->send(std::string(whole.bytes.begin(), whole.bytes.begin() + 6)); // half a header
    const Outcome outcome = runLoop(fb, [&] {
        std::this_thread::sleep_for(200ms); // the loop is now waiting for the rest
        stop();
    });
    EXPECT_EQ(outcome.result, kCommStopped);
    EXPECT_EQ(outcome.err, "");
}

} // namespace
