// Whatever a server sends once the desktop is shown: a framebuffer size and a byte stream that
// reaches the decoders through a socket and the real ReadExact. Messages are handled one after
// another, as the update loop does, until one fails or the stream ends. Any access outside the
// video buffer is caught by ASan or by the check of the row padding (fuzz_video.h). The target
// takes desktop size changes (up to maxSide) and cursor shapes, as the viewer does.
//
// Input: width and height (big-endian, 2 bytes each, modulo maxSide + 1), the row padding in
// pixels (1 byte, modulo maxPadding + 1), then the server's bytes.
#include "cursor.h"
#include "deskfeed.h"
#include "desktopsize.h"
#include "fbgl.h"
#include "fuzz_support.h"
#include "fuzz_video.h"
#include "rfbproto.h"
#include "socket_feed.h"
#include "zrle.h"

#include <cstdint>
#include <memory>

namespace {

constexpr int maxSide = 512;
constexpr int maxPadding = 32;
constexpr size_t prefixSize = 5;

int sideFrom(const uint8_t* bytes)
{
    return (bytes[0] << 8 | bytes[1]) % (maxSide + 1);
}

// The video buffer; a DesktopSize replaces it, and the old one goes back at once, so that ASan
// catches a pixel written into it afterwards.
std::unique_ptr<fuzz::GuardedVideo> video;

bool takeNewSize(unsigned width, unsigned height)
{
    if (width == 0 || height == 0 || width > maxSide || height > maxSide)
        return false;
    video.reset();
    video = std::make_unique<fuzz::GuardedVideo>(width, height, 3);
    deskfeed_set_framebuffer(video->pixels(), video->pitch(), width, height);
    return true;
}

void takeShape(const CursorShape&) { }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    get_fbinfo();
    deskfeed_set_resize_hook(takeNewSize);
    deskfeed_set_cursor_hook(takeShape);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < prefixSize)
        return 0;
    const int width = sideFrom(data);
    const int height = sideFrom(data + 2);
    video = std::make_unique<fuzz::GuardedVideo>(width, height, data[4] % (maxPadding + 1));
    // Each input is a connection of its own.
    ResetZRLEStream();
    const fuzz::SocketFeed feed(data + prefixSize, size - prefixSize);
    rfbsock = feed.socket();
    while (HandleRFBServerMessage()) { }
    rfbsock = -1;
    video.reset();
    return 0;
}
