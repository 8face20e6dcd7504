// trevalo-decode-frames: the engine decoding full-screen updates of the synthetic desktop, alone
// in the process, for two uses that need the same answer on every machine.
//
//   trevalo-decode-frames --list
//       the encodings and frame sizes, one "ENCODING WIDTHxHEIGHT" a line
//   trevalo-decode-frames --pictures DIR
//       decodes one update of each encoding at each size, checks the result against the
//       desktop and writes it to DIR/ENCODING-WIDTHxHEIGHT.png; exit status 1 when one differs
//   trevalo-decode-frames --count ENCODING WIDTHxHEIGHT [FRAMES]
//       decodes one update, then FRAMES more (default 1) inside countedFrames, for callgrind's
//       --toggle-collect to count
//
// The updates come from memory, without another thread or a system call, so that an
// instruction count depends on nothing but the program and its input, and the pictures are
// byte for byte the same wherever the engine is right.
#include "desktop_frames.h"
#include "desktop_picture.h"
#include "png_writer.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "stream.h"
#include "test_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::TestFramebuffer;

namespace {

struct FrameSize {
    int width, height;
};

constexpr FrameSize kFrameSizes[] = { { 1280, 720 }, { 1920, 1080 } };

// A server that sends one update over and over, served from memory.
class RepeatingServer : public RecordLayer {
public:
    explicit RepeatingServer(std::vector<uint8_t> update)
        : m_update(std::move(update))
    {
    }
    ssize_t receive(char* buf, size_t n) override
    {
        n = std::min(n, m_update.size() - m_at);
        memcpy(buf, m_update.data() + m_at, n);
        m_at = (m_at + n) % m_update.size();
        return static_cast<ssize_t>(n);
    }
    ssize_t transmit(const char*, size_t n) override { return static_cast<ssize_t>(n); }
    bool hasPending() const override { return true; }

private:
    std::vector<uint8_t> m_update;
    size_t m_at = 0;
};

// The only code that speaks to the engine: a session's state whose stream reads through the
// record layer that stands in for the connection (its socket, a socket pair's end, is never
// read), and whose decoders draw into the video buffer that TestFramebuffer attaches. Owned by
// one thread.
class Decoder {
public:
    Decoder(const RfbStream& update, FrameSize size)
        : m_server(update.bytes)
        , m_framebuffer(m_engine.s(), size.width, size.height, size.width)
    {
        int sockets[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, sockets);
        m_peer = sockets[1];
        m_engine->stream.open(sockets[0]);
        m_engine->stream.SetRecordLayer(&m_server);
    }
    ~Decoder()
    {
        m_engine->stream.SetRecordLayer(nullptr);
        m_engine->stream.close();
        close(m_peer);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes the next count updates; false when one did not decode. Each ZRLE update is a
    // zlib stream of its own, as after a reconnection.
    bool decode(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_engine->zrle.reset();
            if (!HandleRFBServerMessage(m_engine.s()))
                return false;
        }
        return true;
    }
    TestFramebuffer& framebuffer() { return m_framebuffer; }

private:
    TestEngine m_engine;
    RepeatingServer m_server;
    TestFramebuffer m_framebuffer;
    int m_peer = -1;
};

// Out of line and named, for callgrind --toggle-collect=*countedFrames*.
[[gnu::noinline]] bool countedFrames(Decoder& decoder, int count)
{
    return decoder.decode(count);
}

// What the video buffer must hold after one update: the desktop, scrolled up by one text line
// for CopyRect, whose last rows stay as they were.
Picture expectedPicture(const Picture& desktop, Encoding encoding)
{
    if (encoding != Encoding::CopyRect)
        return desktop;
    Picture scrolled = desktop;
    for (int y = 0; y + kCopyRectScroll < desktop.h; ++y)
        for (int x = 0; x < desktop.w; ++x)
            scrolled.at(x, y) = desktop.at(x, y + kCopyRectScroll);
    return scrolled;
}

// One update of encoding at size decoded into a buffer that starts black (CopyRect's starts as
// the desktop it scrolls), checked and written to dir. False, after saying why, when it fails.
bool writePicture(const std::string& dir, Encoding encoding, FrameSize size)
{
    const Picture desktop = desktopPicture(size.width, size.height);
    Decoder decoder(desktopUpdate(desktop, encoding), size);
    TestFramebuffer& fb = decoder.framebuffer();
    if (encoding == Encoding::CopyRect)
        fb.load(desktop);
    const std::string name = std::string(encodingName(encoding)) + "-" + std::to_string(size.width)
        + "x" + std::to_string(size.height) + ".png";
    if (!decoder.decode(1)) {
        fprintf(stderr, "%s: the update did not decode\n", name.c_str());
        return false;
    }
    const std::string error
        = writeRgb565Png(dir + "/" + name, &fb.at(0, 0), size.width, size.width, size.height);
    if (!error.empty()) {
        fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    if (fb.picture() != expectedPicture(desktop, encoding) || !fb.outsideUntouched()) {
        fprintf(stderr, "%s: the decoded picture is not the desktop\n", name.c_str());
        return false;
    }
    printf("%s\n", name.c_str());
    return true;
}

std::optional<Encoding> encodingNamed(const std::string& name)
{
    for (const Encoding encoding : kEncodings)
        if (name == encodingName(encoding))
            return encoding;
    return std::nullopt;
}

std::optional<FrameSize> frameSizeNamed(const std::string& name)
{
    for (const FrameSize size : kFrameSizes)
        if (name == std::to_string(size.width) + "x" + std::to_string(size.height))
            return size;
    return std::nullopt;
}

int usage()
{
    fputs("usage: trevalo-decode-frames --list | --pictures DIR | --count ENCODING WIDTHxHEIGHT "
          "[FRAMES]\n",
        stderr);
    return 2;
}

int list()
{
    for (const Encoding encoding : kEncodings)
        for (const FrameSize size : kFrameSizes)
            printf("%s %dx%d\n", encodingName(encoding), size.width, size.height);
    return 0;
}

int pictures(const std::string& dir)
{
    bool allRight = true;
    for (const Encoding encoding : kEncodings)
        for (const FrameSize size : kFrameSizes)
            allRight = writePicture(dir, encoding, size) && allRight;
    return allRight ? 0 : 1;
}

int count(const std::string& encodingText, const std::string& sizeText, int frames)
{
    const std::optional<Encoding> encoding = encodingNamed(encodingText);
    const std::optional<FrameSize> size = frameSizeNamed(sizeText);
    if (!encoding || !size || frames < 1)
        return usage();
    Decoder decoder(desktopUpdate(desktopPicture(size->width, size->height), *encoding), *size);
    // The first update outside the count: the lazy binding of library calls happens there.
    if (!decoder.decode(1) || !countedFrames(decoder, frames)) {
        fputs("the update did not decode\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list")
        return list();
    if (args.size() == 2 && args[0] == "--pictures")
        return pictures(args[1]);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "--count")
        return count(args[1], args[2], args.size() == 4 ? std::atoi(args[3].c_str()) : 1);
    return usage();
}
