// Whatever a server sends once the desktop is shown: a framebuffer size and a byte stream that
// reaches the decoders through a socket and the real ReadExact. Messages are handled one after
// another, as the update loop does, until one fails or the stream ends, each input in a session
// of its own. Any access outside the video buffer is caught by ASan or by the check of the row
// padding (fuzz_video.h). The session's owner takes desktop size changes (up to maxSide) and
// cursor shapes, as the viewer does.
//
// Input: width and height (big-endian, 2 bytes each, modulo maxSide + 1), the row padding in
// pixels (1 byte, modulo maxPadding + 1), then the server's bytes.
#include "fuzz_support.h"
#include "fuzz_video.h"
#include "rfbproto.h"
#include "socket_feed.h"
#include "test_delegate.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace {

constexpr int maxSide = 512;
constexpr int maxPadding = 32;
constexpr size_t prefixSize = 5;

int sideFrom(const uint8_t* bytes)
{
    return (bytes[0] << 8 | bytes[1]) % (maxSide + 1);
}

SessionConfig takingSizesAndShapes()
{
    SessionConfig config;
    config.takesSizeChanges = true;
    config.takesCursorShapes = true;
    return config;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < prefixSize)
        return 0;
    // The video buffer; a DesktopSize replaces it, and the old one goes back at once, so that
    // ASan catches a pixel written into it afterwards.
    auto video = std::make_unique<fuzz::GuardedVideo>(
        sideFrom(data), sideFrom(data + 2), data[4] % (maxPadding + 1));
    TestDelegate owner;
    owner.resize = [&video](unsigned width, unsigned height) -> std::optional<Framebuffer> {
        if (width == 0 || height == 0 || width > maxSide || height > maxSide)
            return std::nullopt;
        video.reset();
        video = std::make_unique<fuzz::GuardedVideo>(width, height, 3);
        return video->framebuffer();
    };
    const auto s = std::make_unique<SessionState>(takingSizesAndShapes(), ConnectTarget {}, owner);
    video->attach(*s);
    const fuzz::SocketFeed feed(*s, data + prefixSize, size - prefixSize);
    while (HandleRFBServerMessage(*s)) { }
    return 0;
}
