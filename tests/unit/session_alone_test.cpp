// The engine as another program takes it: session.h, the engine's library and a delegate of the
// program's own, nothing else of the project's but a header of the test support that needs only
// session.h. A few lines of a server on loopback serve the set-up and one update, which the
// session shows.
#include "null_delegate.h"
#include "session.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int W = 4, H = 2;

std::string u16(unsigned v)
{
    return { static_cast<char>(v >> 8), static_cast<char>(v) };
}

std::string u32(uint32_t v)
{
    return u16(v >> 16) + u16(v & 0xFFFF);
}

// An RFB 3.3 server without authentication for one client: it answers the set-up, waits for
// the client's pixel format, encodings and first request, sends one Raw update of the whole
// desktop in the client's format (16 bits, host order) and reads on until the client goes.
class TinyServer {
public:
    explicit TinyServer(std::vector<uint16_t> pixels)
        : m_pixels(std::move(pixels))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || listen(m_listener, 1) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("TinyServer: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TinyServer()
    {
        shutdown(m_listener, SHUT_RDWR); // wakes an accept that no client came to
        m_thread.join();
        close(m_listener);
    }

    int port() const { return m_port; }

private:
    static bool receive(int fd, size_t n, std::string* bytes = nullptr)
    {
        std::string got(n, '\0');
        for (size_t done = 0; done < n;) {
            const ssize_t r = recv(fd, got.data() + done, n - done, 0);
            if (r <= 0)
                return false;
            done += static_cast<size_t>(r);
        }
        if (bytes)
            *bytes = got;
        return true;
    }
    static bool put(int fd, const std::string& bytes)
    {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
            == static_cast<ssize_t>(bytes.size());
    }

    void serve()
    {
        const int fd = accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        // Version, security None, ClientInit, then ServerInit with 32-bit pixels and its name.
        const std::string format
            = std::string("\x20\x18\x00\x01\x00\xff\x00\xff\x00\xff\x10\x08\x00"
                          "\x00\x00\x00",
                16);
        std::string encodings;
        if (put(fd, "RFB 003.003\n") && receive(fd, 12) && put(fd, u32(1)) && receive(fd, 1)
            && put(fd, u16(W) + u16(H) + format + u32(5) + "alone") && receive(fd, 20)
            && receive(fd, 4, &encodings)
            && receive(fd, 4 * (uint8_t(encodings[2]) << 8 | uint8_t(encodings[3])) + 10)) {
            std::string update
                = std::string("\x00\x00", 2) + u16(1) + u16(0) + u16(0) + u16(W) + u16(H) + u32(0);
            update.append(reinterpret_cast<const char*>(m_pixels.data()), 2 * m_pixels.size());
            if (put(fd, update))
                while (receive(fd, 1)) { }
        }
        close(fd);
    }

    std::vector<uint16_t> m_pixels;
    int m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int m_port = 0;
    std::thread m_thread;
};

// A program's own delegate: nothing stored, nothing asked, and the first update drawn told.
class OwnDelegate : public NullDelegate {
public:
    void updateDrawn(std::span<const DrawnRect> rects) override
    {
        std::lock_guard lock(m_mutex);
        m_drawn.assign(rects.begin(), rects.end());
        ++m_updates;
        m_changed.notify_all();
    }

    // Waits for the first update; the parts it drew.
    std::vector<DrawnRect> firstUpdate()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_updates > 0; });
        return m_drawn;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DrawnRect> m_drawn;
    int m_updates = 0;
};

TEST(SessionAlone, ConnectsAndShowsAnUpdateWithADelegateOfItsOwn)
{
    const std::vector<uint16_t> picture
        = { 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x1234, 0x0000, 0x8410, 0xABCD };
    TinyServer server(picture);
    OwnDelegate delegate;
    RfbSession session({}, { "127.0.0.1", server.port(), "" }, delegate);
    // Row pitch 6: the two pixels past each row are not the desktop's.
    std::vector<Pixel> memory(6 * H, 0x5555);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto loop = std::async(std::launch::async, [&] {
        return session.connect().failure == ConnectFailure::None
            ? session.run({ memory.data(), 6, W, H })
            : -1;
    });
    const std::vector<DrawnRect> drawn = delegate.firstUpdate();
    session.stop();
    const int result = loop.get();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, kCommStopped);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x, 0);
    EXPECT_EQ(drawn[0].y, 0);
    EXPECT_EQ(drawn[0].w, W);
    EXPECT_EQ(drawn[0].h, H);
    EXPECT_EQ(memory,
        (std::vector<Pixel> { 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x5555, 0x5555, //
            0x1234, 0x0000, 0x8410, 0xABCD, 0x5555, 0x5555 }));
    EXPECT_EQ(session.getWidth(), unsigned(W));
}

} // namespace
