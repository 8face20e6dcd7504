// Sessions share nothing: two of them run at once in one process, each on its own thread with
// its own server, picture, decoders and inflate stream, and one stops while the other goes on.
#include "fake_server.h"
#include "rfb_stream.h"
#include "zrle_stream.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::TestFramebuffer;
using rfbtest::UpdateBuilder;
using rfbtest::ZrleEncoder;

namespace {

// What the loop sends before it reads anything: SetPixelFormat, SetEncodings with five
// encodings, a full and an incremental update request.
constexpr size_t startBytes = 20 + 24 + 10 + 10;

// A picture that only the given seed makes: gradients, so that ZRLE takes raw and RLE tiles,
// and a block, so that Hextile takes sub-rectangles.
Picture pictureOf(int w, int h, int seed)
{
    Picture pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.at(x, y) = static_cast<Pixel>(seed * 0x0841 + (x / 3) * 0x20 + y);
    pic.fill({ w / 4, h / 4, w / 2, h / 3 }, static_cast<Pixel>(0xF800 ^ seed));
    return pic;
}

// One desktop on show: a fake server, and a session with it on a thread of its own that
// connects and then runs the update loop into a framebuffer of the desktop's size.
class Desk {
public:
    Desk(int width, int height)
        : fb(width, height)
        , m_session(SessionConfig {}, ConnectTarget { server.host(), server.port(), "" }, delegate)
    {
        server.serveSetup(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        server.expect(startBytes);
    }
    ~Desk()
    {
        m_session.stop();
        if (m_thread.valid())
            m_thread.wait();
    }

    void start()
    {
        m_thread = std::async(std::launch::async, [this] {
            const ConnectOutcome outcome = m_session.connect();
            return outcome.failure == ConnectFailure::None ? m_session.run(fb.framebuffer()) : -1;
        });
    }
    // The server sends an update that shows box b of pic: through its ZRLE stream, or as
    // Hextile.
    void show(const Picture& pic, Box b, bool zrle)
    {
        UpdateBuilder update;
        if (zrle)
            m_encoder.rect(update, pic, b);
        else
            update.hextile(pic, b);
        server.send(update.message().str());
    }
    void stop() { m_session.stop(); }
    bool running() const
    {
        return m_thread.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }
    int result()
    {
        if (m_thread.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the session did not end";
            m_session.stop();
        }
        return m_thread.get();
    }

    FakeServer server;
    TestDelegate delegate;
    TestFramebuffer fb;

private:
    RfbSession m_session;
    ZrleEncoder m_encoder; // the server's deflate stream, which lasts for the connection
    std::future<int> m_thread;
};

TEST(TwoSessions, EachShowsItsOwnServerAndGoesOnWhenTheOtherStops)
{
    const Picture picA = pictureOf(72, 40, 1);
    const Picture picB = pictureOf(50, 70, 2);
    Desk a(picA.w, picA.h), b(picB.w, picB.h);
    a.show(picA, { 0, 0, picA.w, picA.h }, true);
    b.show(picB, { 0, 0, picB.w, picB.h / 2 }, false);
    b.show(picB, { 0, picB.h / 2, picB.w, picB.h - picB.h / 2 }, true);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    a.start();
    b.start();
    ASSERT_TRUE(a.delegate.waitForUpdates(1));
    ASSERT_TRUE(b.delegate.waitForUpdates(2));
    EXPECT_EQ(a.fb.picture(), picA);
    EXPECT_EQ(b.fb.picture(), picB);

    a.stop();
    EXPECT_EQ(a.result(), kCommStopped);
    // B's next update goes on in B's own inflate stream.
    Picture nextB = picB;
    const Box changed { 5, 10, 30, 40 };
    const Picture other = pictureOf(picB.w, picB.h, 3);
    for (int y = changed.y; y < changed.y + changed.h; ++y)
        for (int x = changed.x; x < changed.x + changed.w; ++x)
            nextB.at(x, y) = other.at(x, y);
    b.show(nextB, changed, true);
    ASSERT_TRUE(b.delegate.waitForUpdates(3));
    EXPECT_EQ(b.fb.picture(), nextB);
    EXPECT_TRUE(b.running());
    EXPECT_EQ(a.fb.picture(), picA);
    EXPECT_EQ(a.delegate.updates, 1);
    b.stop();
    EXPECT_EQ(b.result(), kCommStopped);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(a.fb.outsideUntouched());
    EXPECT_TRUE(b.fb.outsideUntouched());
}

} // namespace
