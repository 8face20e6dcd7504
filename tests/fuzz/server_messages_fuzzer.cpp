// Whatever a server sends once the desktop is shown: a framebuffer size and a byte stream that
// reaches the decoders through a socket and the real ReadExact. Messages are handled one after
// another, as the update loop does, until one fails or the stream ends. Any access outside the
// video buffer is caught by ASan or by the check of the row padding (fuzz_video.h).
//
// Input: width and height (big-endian, 2 bytes each, modulo maxSide + 1), the row padding in
// pixels (1 byte, modulo maxPadding + 1), then the server's bytes.
#include "deskfeed.h"
#include "fbgl.h"
#include "fuzz_support.h"
#include "fuzz_video.h"
#include "rfbproto.h"
#include "zrle.h"

#include <cstdint>

namespace {

constexpr int maxSide = 512;
constexpr int maxPadding = 32;
constexpr size_t prefixSize = 5;

int sideFrom(const uint8_t* bytes)
{
    return (bytes[0] << 8 | bytes[1]) % (maxSide + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    get_fbinfo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < prefixSize)
        return 0;
    const int width = sideFrom(data);
    const int height = sideFrom(data + 2);
    const fuzz::GuardedVideo video(width, height, data[4] % (maxPadding + 1));
    // Each input is a connection of its own.
    ResetZRLEStream();
    const fuzz::SocketFeed feed(data + prefixSize, size - prefixSize);
    rfbsock = feed.socket();
    while (HandleRFBServerMessage()) { }
    rfbsock = -1;
    return 0;
}
