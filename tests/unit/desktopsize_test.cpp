// DesktopSize end to end: a fake server changes the size while the update loop runs; the hook
// stands for the window and gives back the old video memory at once, so that ASan catches any
// pixel written into it afterwards.
#include "deskfeed.h"
#include "desktopsize.h"
#include "fake_server.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "viewer_settings.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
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

std::unique_ptr<TestFramebuffer> shown;
std::vector<std::pair<unsigned, unsigned>> asked;

bool takeSize(unsigned width, unsigned height)
{
    asked.emplace_back(width, height);
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        return false;
    shown.reset(); // the old memory goes back before the new is attached
    const int pitch = static_cast<int>(width) + 5;
    shown = std::make_unique<TestFramebuffer>(width, height, pitch);
    deskfeed_set_framebuffer(&shown->at(0, 0), pitch, width, height);
    return true;
}

class DesktopSizeTest : public testing::Test {
protected:
    void TearDown() override
    {
        deskfeed_set_resize_hook(nullptr);
        shown.reset();
    }

    // Connects to a new server and runs the loop over what it sends; stops it once the client
    // has sent afterBytes more, or lets it end by itself when afterBytes is 0.
    std::pair<int, std::string> run(const RfbStream& stream, size_t afterBytes)
    {
        resetViewerSettings();
        deskfeed_set_resize_hook(takeSize);
        asked.clear();
        stop = false;
        shown = std::make_unique<TestFramebuffer>(W, H);
        server = std::make_unique<FakeServer>();
        server->serveSetup(W, H);
        testing::internal::CaptureStderr();
        const bool connected = connectEngine(*server);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(connected);
        server->expect(startBytes).send(stream.str());
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto loop = std::async(
            std::launch::async, [&] { return handleVncComm(&shown->at(0, 0), &stop); });
        if (afterBytes) {
            EXPECT_TRUE(server->waitForReceived(clientSetupBytes + startBytes + afterBytes));
            deskfeed_stop(&stop);
        }
        if (loop.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "the update loop did not end";
            deskfeed_stop(&stop);
        }
        const int result = loop.get();
        testing::internal::GetCapturedStdout();
        close(rfbsock);
        rfbsock = -1;
        return { result, testing::internal::GetCapturedStderr() };
    }

    std::unique_ptr<FakeServer> server;
    std::atomic<bool> stop { false };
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
    const auto [result, err] = run(update.message(), 2 * 10);
    EXPECT_EQ(result, kCommStopped);
    EXPECT_EQ(err, "");
    EXPECT_EQ(asked, (std::vector<std::pair<unsigned, unsigned>> { { newW, newH } }));
    EXPECT_EQ(getWidth(), unsigned(newW));
    EXPECT_EQ(getHeight(), unsigned(newH));
    EXPECT_EQ(shown->at(newW - 1, newH - 1), 0x1234);
    EXPECT_TRUE(shown->outsideUntouched());
    // The next incremental request went ahead, at the size known when the update's header was
    // read; the size change then asks for the whole new picture.
    const std::string sent = server->received().substr(clientSetupBytes + startBytes);
    EXPECT_EQ(sent.substr(0, 10), RfbStream().u8(3).u8(1).u16(0).u16(0).u16(W).u16(H).str());
    EXPECT_EQ(sent.substr(10, 10), fullRequest(newW, newH));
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
