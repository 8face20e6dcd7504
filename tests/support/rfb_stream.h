// Building server streams for tests and benchmarks: byte tables pushed field by field, encoders
// that turn a pixel array into Raw, CopyRect, RRE, CoRRE and Hextile rectangles, a video buffer
// with guard pixels around it, and a feeder that hands a stream to the decoders through a
// socket pair whose reading end is a session's connection. Header-only; every object is used
// on one thread, except the feeder's own writer thread.
#pragma once

#include "fbgl.h"
#include "rfbproto.h"
#include "session_state.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rfbtest {

// A server stream as bytes. Integer fields go out big-endian, pixels in the client format
// (16 bits in the host's byte order, as the viewer asks for them), exactly as the server sends
// them.
class RfbStream {
public:
    RfbStream& u8(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    RfbStream& u16(unsigned v) { return u8(v >> 8).u8(v); }
    RfbStream& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    RfbStream& pixel(Pixel p)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
        return u8(bytes[0]).u8(bytes[1]);
    }
    RfbStream& append(const RfbStream& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    // The 12-byte rectangle header.
    RfbStream& rectHeader(int x, int y, int w, int h, uint32_t encoding)
    {
        return u16(x).u16(y).u16(w).u16(h).u32(encoding);
    }
    // A 16-byte pixel format: 32-bit true colour, little-endian, red at 16, green at 8, blue at 0.
    RfbStream& pixelFormat32()
    {
        u8(32).u8(24).u8(0).u8(1); // bits per pixel, depth, big-endian, true colour
        u16(255).u16(255).u16(255).u8(16).u8(8).u8(0); // maxima and shifts
        return u8(0).u8(0).u8(0); // padding
    }
    size_t size() const { return bytes.size(); }
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<uint8_t> bytes;
};

struct Box {
    int x, y, w, h;
    bool operator==(const Box&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Box& b)
    {
        return os << b.w << " x " << b.h << " at (" << b.x << ", " << b.y << ")";
    }
};

// A packed picture, row after row.
struct Picture {
    Picture(int width, int height, Pixel fill = 0)
        : w(width)
        , h(height)
        , px(static_cast<size_t>(width) * height, fill)
    {
    }
    Pixel& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Pixel& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    void fill(Box b, Pixel p)
    {
        for (int y = b.y; y < b.y + b.h; ++y)
            std::fill_n(&at(b.x, y), b.w, p);
    }
    bool operator==(const Picture&) const = default;
    // Test failures show the pixels in hex, row by row.
    friend std::ostream& operator<<(std::ostream& os, const Picture& pic)
    {
        os << pic.w << " x " << pic.h << std::hex;
        for (int y = 0; y < pic.h; ++y) {
            os << "\n ";
            for (int x = 0; x < pic.w; ++x)
                os << ' ' << pic.at(x, y);
        }
        return os << std::dec;
    }

    int w, h;
    std::vector<Pixel> px;
};

// One solid sub-rectangle, relative to the box it was found in.
struct Subrect {
    Pixel pixel;
    int x, y, w, h;
};

// The colour that covers most of box.
inline Pixel dominantColour(const Picture& pic, Box box)
{
    std::map<Pixel, int> counts;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            ++counts[pic.at(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
        return a.second < b.second;
    })->first;
}

// Greedy cover of everything in box that is not bg: each pixel not yet covered starts a run to
// the right, which then grows down while the rows below match it.
inline std::vector<Subrect> findSubrects(const Picture& pic, Box box, Pixel bg)
{
    std::vector<Subrect> subrects;
    std::vector<bool> covered(static_cast<size_t>(box.w) * box.h);
    auto isCovered = [&](int x, int y) { return covered[static_cast<size_t>(y) * box.w + x]; };
    auto runMatches = [&](int x, int y, int w, Pixel p) {
        for (int i = x; i < x + w; ++i)
            if (isCovered(i, y) || pic.at(box.x + i, box.y + y) != p)
                return false;
        return true;
    };
    for (int y = 0; y < box.h; ++y) {
        for (int x = 0; x < box.w; ++x) {
            const Pixel p = pic.at(box.x + x, box.y + y);
            if (p == bg || isCovered(x, y))
                continue;
            int w = 1;
            while (x + w < box.w && runMatches(x + w, y, 1, p))
                ++w;
            int h = 1;
            while (y + h < box.h && runMatches(x, y + h, w, p))
                ++h;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    covered[static_cast<size_t>(y + j) * box.w + x + i] = true;
            subrects.push_back({ p, x, y, w, h });
        }
    }
    return subrects;
}

// How pixels go on the wire: the viewer's RGB565 by default; a benchmark server that serves
// other clients puts them in the format each client asked for.
struct WirePixels {
    int bytesPerPixel = 2;
    std::function<void(RfbStream&, Pixel)> put = [](RfbStream& s, Pixel p) { s.pixel(p); };
};

// A FramebufferUpdate message under construction: rectangles are added one by one and
// message() puts the header with their count in front.
class UpdateBuilder {
public:
    UpdateBuilder() = default;
    explicit UpdateBuilder(WirePixels wire)
        : m_wire(std::move(wire))
    {
    }

    // The rectangle header of a hand-built rectangle; its payload follows through body().
    UpdateBuilder& header(int x, int y, int w, int h, uint32_t encoding)
    {
        ++m_nRects;
        m_body.rectHeader(x, y, w, h, encoding);
        return *this;
    }
    RfbStream& body() { return m_body; }

    UpdateBuilder& raw(const Picture& pic, Box b)
    {
        header(b.x, b.y, b.w, b.h, rfbEncodingRaw);
        pushPixels(pic, b);
        return *this;
    }
    UpdateBuilder& copyRect(Box dst, int srcX, int srcY)
    {
        header(dst.x, dst.y, dst.w, dst.h, rfbEncodingCopyRect);
        m_body.u16(srcX).u16(srcY);
        return *this;
    }
    UpdateBuilder& rre(const Picture& pic, Box b)
    {
        pushSubrectEncoded(pic, b, rfbEncodingRRE);
        return *this;
    }
    // One CoRRE rectangle per tile of at most maxTile x maxTile pixels (maxTile <= 255).
    UpdateBuilder& corre(const Picture& pic, Box b, int maxTile = 255)
    {
        forEachTile(b, maxTile, [&](Box t) { pushSubrectEncoded(pic, t, rfbEncodingCoRRE); });
        return *this;
    }
    // Hextile as servers send it: solid tiles as a background alone, two-colour tiles with
    // plain sub-rectangles, others with coloured ones, and raw where that is smaller.
    UpdateBuilder& hextile(const Picture& pic, Box b)
    {
        header(b.x, b.y, b.w, b.h, rfbEncodingHextile);
        std::optional<Pixel> bg, fg; // what the decoder holds; unknown after a raw tile
        forEachTile(b, 16, [&](Box t) { pushHextileTile(pic, t, bg, fg); });
        return *this;
    }

    RfbStream message() const
    {
        RfbStream s;
        // Room for it all first: growing the vector in append trips a false stringop-overflow
        // warning of GCC 12 in the ThreadSanitizer build.
        s.bytes.reserve(4 + m_body.size());
        s.u8(rfbFramebufferUpdate).u8(0).u16(m_nRects);
        return s.append(m_body);
    }

private:
    template<typename F>
    static void forEachTile(Box b, int size, F f)
    {
        for (int y = b.y; y < b.y + b.h; y += size)
            for (int x = b.x; x < b.x + b.w; x += size)
                f(Box { x, y, std::min(size, b.x + b.w - x), std::min(size, b.y + b.h - y) });
    }

    // An RRE or CoRRE rectangle: the background and the sub-rectangles, whose fields are
    // 16 bits wide in RRE and 8 in CoRRE.
    void pushSubrectEncoded(const Picture& pic, Box b, uint32_t encoding)
    {
        const Pixel bg = dominantColour(pic, b);
        const auto subrects = findSubrects(pic, b, bg);
        header(b.x, b.y, b.w, b.h, encoding);
        m_body.u32(subrects.size());
        m_wire.put(m_body, bg);
        for (const Subrect& s : subrects) {
            m_wire.put(m_body, s.pixel);
            for (const int field : { s.x, s.y, s.w, s.h })
                encoding == rfbEncodingRRE ? m_body.u16(field) : m_body.u8(field);
        }
    }

    void pushPixels(const Picture& pic, Box b)
    {
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                m_wire.put(m_body, pic.at(x, y));
    }

    void pushHextileTile(
        const Picture& pic, Box t, std::optional<Pixel>& bg, std::optional<Pixel>& fg)
    {
        const Pixel tileBg = dominantColour(pic, t);
        const auto subrects = findSubrects(pic, t, tileBg);
        const bool mono = std::all_of(subrects.begin(), subrects.end(),
            [&](const Subrect& s) { return s.pixel == subrects[0].pixel; });
        const size_t recordSize = mono ? 2 : 2 + m_wire.bytesPerPixel;
        const size_t rawSize = size_t(t.w * t.h * m_wire.bytesPerPixel);
        if (subrects.size() > 255
            || subrects.size() * recordSize + 3 * m_wire.bytesPerPixel > rawSize) {
            m_body.u8(rfbHextileRaw);
            pushPixels(pic, t);
            bg.reset();
            fg.reset();
            return;
        }
        uint8_t subencoding = 0;
        RfbStream fields;
        if (bg != tileBg) {
            subencoding |= rfbHextileBackgroundSpecified;
            m_wire.put(fields, tileBg);
            bg = tileBg;
        }
        if (!subrects.empty()) {
            subencoding |= rfbHextileAnySubrects;
            if (mono && fg != subrects[0].pixel) {
                subencoding |= rfbHextileForegroundSpecified;
                m_wire.put(fields, subrects[0].pixel);
            }
            if (!mono)
                subencoding |= rfbHextileSubrectsColoured;
            fields.u8(subrects.size());
            for (const Subrect& s : subrects) {
                if (!mono)
                    m_wire.put(fields, s.pixel);
                fields.u8(s.x << 4 | s.y).u8((s.w - 1) << 4 | (s.h - 1));
            }
            fg = subrects.back().pixel;
        }
        m_body.u8(subencoding).append(fields);
    }

    WirePixels m_wire;
    RfbStream m_body;
    int m_nRects = 0;
};

// A video buffer whose pitch is wider than the framebuffer, with guard rows above and below.
// Construction attaches it to a session's state (global_framebuffer, si's size); padding and
// guards hold a sentinel that no decoder may touch.
class TestFramebuffer {
public:
    static constexpr Pixel sentinel = 0xDEAD;
    static constexpr int guardRows = 2;

    TestFramebuffer(SessionState& s, int width, int height, int pitch = 0, Pixel fill = 0)
        : TestFramebuffer(width, height, pitch, fill)
    {
        attach(s);
    }
    // Not attached: for a test that hands framebuffer() to a session.
    TestFramebuffer(int width, int height, int pitch = 0, Pixel fill = 0)
        : m_width(width)
        , m_height(height)
        , m_pitch(pitch ? pitch : width + 7)
        , m_memory(static_cast<size_t>(m_pitch) * (height + 2 * guardRows), sentinel)
    {
        for (int y = 0; y < height; ++y)
            std::fill_n(&at(0, y), width, fill);
    }
    TestFramebuffer(const TestFramebuffer&) = delete;
    TestFramebuffer& operator=(const TestFramebuffer&) = delete;

    Framebuffer framebuffer() { return { &at(0, 0), m_pitch, m_width, m_height }; }
    void attach(SessionState& s)
    {
        s.global_framebuffer = framebuffer();
        s.si.framebufferWidth = static_cast<uint16_t>(m_width);
        s.si.framebufferHeight = static_cast<uint16_t>(m_height);
    }

    Pixel& at(int x, int y) { return m_memory[static_cast<size_t>(y + guardRows) * m_pitch + x]; }

    // The framebuffer's pixels, packed.
    Picture picture()
    {
        Picture pic(m_width, m_height);
        for (int y = 0; y < m_height; ++y)
            std::copy_n(&at(0, y), m_width, &pic.at(0, y));
        return pic;
    }
    void load(const Picture& pic)
    {
        for (int y = 0; y < m_height; ++y)
            std::copy_n(&pic.at(0, y), m_width, &at(0, y));
    }
    // True when nothing outside the framebuffer was written.
    bool outsideUntouched()
    {
        for (int y = -guardRows; y < m_height + guardRows; ++y)
            for (int x = 0; x < m_pitch; ++x)
                if ((y < 0 || y >= m_height || x >= m_width) && at(x, y) != sentinel)
                    return false;
        return true;
    }

private:
    int m_width, m_height, m_pitch;
    std::vector<Pixel> m_memory;
};

// Hands bytes to the decoders: a socket pair whose reading end becomes rfbsock, written by a
// thread of its own that closes its end when done, so a decoder that wants more sees the end
// of the stream instead of blocking. With a split offset the writer waits until the decoder has
// drained the first part before it sends the rest, so one read meets the split.
class StreamFeeder {
public:
    StreamFeeder(
        SessionState& s, const RfbStream& stream, std::optional<size_t> split = std::nullopt)
        : m_state(s)
        , m_bytes(stream.bytes)
    {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        s.rfbsock = m_reader = fds[0];
        m_writer = fds[1];
        s.stream.open(m_reader);
        m_thread = std::thread([this, split] { write(split); });
    }
    ~StreamFeeder()
    {
        m_closing = true;
        shutdown(m_writer, SHUT_RDWR); // wakes a send blocked on a full buffer
        m_thread.join();
        m_state.stream.close();
        close(m_writer);
        m_state.rfbsock = -1;
    }
    StreamFeeder(const StreamFeeder&) = delete;
    StreamFeeder& operator=(const StreamFeeder&) = delete;

    // Bytes the decoder has read so far, not counting what the transport read ahead. Call when
    // the writer is done: the rest of the stream must fit in the socket's buffer.
    size_t consumed()
    {
        while (!m_written)
            std::this_thread::yield();
        return m_bytes.size() - unread() - m_state.stream.BufferedBytes();
    }

private:
    void write(std::optional<size_t> split)
    {
        const size_t first = split.value_or(m_bytes.size());
        sendRange(0, first);
        while (split && !m_closing && unread() > 0)
            std::this_thread::yield();
        sendRange(first, m_bytes.size());
        m_written = true;
        shutdown(m_writer, SHUT_WR);
    }
    void sendRange(size_t from, size_t to)
    {
        while (from < to && !m_closing) {
            const ssize_t n = send(m_writer, m_bytes.data() + from, to - from, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            from += n;
        }
    }
    int unread()
    {
        int pending = 0;
        ioctl(m_reader, FIONREAD, &pending);
        return pending;
    }

    SessionState& m_state;
    std::vector<uint8_t> m_bytes;
    int m_reader, m_writer;
    std::atomic<bool> m_closing { false }, m_written { false };
    std::thread m_thread;
};

} // namespace rfbtest

// Shorthands for set-up scripts written as strings: big-endian fields, and a 24-byte ServerInit
// record (the size, pixelFormat32 and the name length; the name itself follows it).
inline std::string be16(uint16_t value)
{
    return rfbtest::RfbStream().u16(value).str();
}
inline std::string be32(uint32_t value)
{
    return rfbtest::RfbStream().u32(value).str();
}
inline std::string serverInit(uint16_t width, uint16_t height, uint32_t nameLength)
{
    return rfbtest::RfbStream().u16(width).u16(height).pixelFormat32().u32(nameLength).str();
}
