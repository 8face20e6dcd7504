// DesktopSize end to end: a fake server changes the size while the update loop runs; the
// delegate stands for the window and gives back the old video memory at once, so that ASan
// catches any pixel written into it afterwards.
#include "fake_server.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "session_run.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::TestFramebuffer;
using rfbtest::UpdateBuilder;

namespace {

constexpr uint16_t W = 32, H = 16;
constexpr int largestSide = 4096; // as the scaler's
// SetPixelFormat, SetEncodings with five encodings and DesktopSize, a full and an incremental
// update request.
constexpr size_t startBytes = 20 + 28 + 10 + 10;

class DesktopSizeTest : public testing::Test {
protected:
    void SetUp() override
    {
        delegate.resize = [this](unsigned width, unsigned height) -> std::optional<Framebuffer> {
            asked.emplace_back(width, height);
            if (width == 0 || height == 0 || width > largestSide || height > largestSide)
                return std::nullopt;
            shown.reset(); // the old memory goes back before the new is attached
            shown = std::make_unique<TestFramebuffer>(width, height, width + 5);
            return shown->framebuffer();
        };
    }

    // Connects to a new server and runs the loop over what it sends; stops it once the client
    // has sent afterBytes more and the update is drawn, or lets it end by itself when
    // afterBytes is 0.
    std::pair<int, std::string> run(const RfbStream& stream, size_t afterBytes)
    {
        asked.clear();
        shown = std::make_unique<TestFramebuffer>(W, H);
        server = std::make_unique<FakeServer>();
        server->serveSetup(W, H);
        SessionConfig config;
        config.takesSizeChanges = true;
        session = std::make_unique<SessionRun>(
            config, ConnectTarget { server->host(), server->port(), "" }, delegate);
        const ConnectOutcome connected = session->connectQuietly();
        EXPECT_EQ(connected.failure, ConnectFailure::None) << connected.reason;
        server->expect(startBytes).send(stream.str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        session->start(shown->framebuffer());
        if (afterBytes) {
            EXPECT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + afterBytes));
            EXPECT_TRUE(delegate.waitForUpdates(1));
            session->session.stop();
        }
        const int result = session->result();
        testing::internal::GetCapturedStdout();
        return { result, testing::internal::GetCapturedStderr() };
    }

    TestDelegate delegate;
    std::unique_ptr<TestFramebuffer> shown;
    std::vector<std::pair<unsigned, unsigned>> asked;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<SessionRun> session;
};

std::string fullRequest(int w, int h)
{
    return RfbStream().u8(rfbFramebufferUpdateRequest).u8(0).u16(0).u16(0).u16(w).u16(h).str();
}

TEST_F(DesktopSizeTest, TheNewSizeIsTakenAskedForWholeAndDrawnInto)
{
    constexpr int newW = 40, newH = 20;
    Picture pic(newW, newH, 0x1234);
    UpdateBuilder update;
    update.header(0, 0, newW, newH, rfbEncodingNewFBSize);
    update.raw(pic, { 30, 12, 10, 8 }); // only inside the new size
    // The next update's header brings a third request, which goes out only once the first update
    // has been drawn: the loop stops after it, and not while the Raw rectangle is still coming.
    const auto [result, err]
        = run(RfbStream(update.message()).append(UpdateBuilder().message()), 3 * 10);
    EXPECT_EQ(result, kCommStopped);
    EXPECT_EQ(err, "");
    EXPECT_EQ(asked, (std::vector<std::pair<unsigned, unsigned>> { { newW, newH } }));
    EXPECT_EQ(session->session.getWidth(), unsigned(newW));
    EXPECT_EQ(session->session.getHeight(), unsigned(newH));
    EXPECT_EQ(shown->at(newW - 1, newH - 1), 0x1234);
    EXPECT_TRUE(shown->outsideUntouched());
    // The next incremental request went ahead, at the size known when the update's header was
    // read; the size change then asks for the whole new picture.
    const std::string sent = server->received().substr(clientSetupBytes + startBytes);
    EXPECT_EQ(sent.substr(0, 10), RfbStream().u8(3).u8(1).u16(0).u16(0).u16(W).u16(H).str());
    EXPECT_EQ(sent.substr(10, 10), fullRequest(newW, newH));
    EXPECT_EQ(sent.substr(20, 10), RfbStream().u8(3).u8(1).u16(0).u16(0).u16(newW).u16(newH).str());
}

TEST_F(DesktopSizeTest, SizesNotTakenAndRectanglesPastTheNewSizeEndTheSession)
{
    struct Case {
        const char* name;
        RfbStream stream;
        const char* err;
    };
    const Case cases[] = {
        { "zero size", UpdateBuilder().header(0, 0, 0, 0, rfbEncodingNewFBSize).message(),
            "rfb msg\n" },
        { "past the scaler's limit",
            UpdateBuilder().header(0, 0, largestSide + 1, 100, rfbEncodingNewFBSize).message(),
            "rfb msg\n" },
        { "a rectangle of the old size after a shrink",
            UpdateBuilder()
                .header(0, 0, 8, 8, rfbEncodingNewFBSize)
                .raw(Picture(W, H), { 0, 0, W, H })
                .message(),
            "trevalo: rect too large: 32x16 at (0, 0)\nrfb msg\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [result, err] = run(c.stream, 0);
        EXPECT_EQ(result, kCommLost);
        EXPECT_EQ(err, c.err);
        EXPECT_TRUE(shown->outsideUntouched());
    }
}

} // namespace
