// Whatever a server sends once the desktop is shown: a framebuffer size and a byte stream that
// reaches the decoders through a socket and the real ReadExact. Messages are handled one after
// another, as the update loop does, until one fails or the stream ends. Any access outside the
// video buffer is caught by ASan (the buffer is allocated to its exact size) or by the check of
// the row padding after the last message.
//
// Input: width and height (big-endian, 2 bytes each, modulo maxSide + 1), the row padding in
// pixels (1 byte, modulo maxPadding + 1), then the server's bytes.
#include "deskfeed.h"
#include "fbgl.h"
#include "fuzz_support.h"
#include "rfbproto.h"
#include "socket_feed.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int maxSide = 512;
constexpr int maxPadding = 32;
constexpr size_t prefixSize = 5;
constexpr Pixel paddingSentinel = 0xA55A;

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
    const int pitch = width + data[4] % (maxPadding + 1);
    const size_t pixels = static_cast<size_t>(pitch) * height;
    // new[] of zero pixels still gives a distinct pointer, so an empty desktop is attached too.
    std::unique_ptr<Pixel[]> vram(new Pixel[pixels]);
    std::fill_n(vram.get(), pixels, paddingSentinel);
    si.framebufferWidth = static_cast<uint16_t>(width);
    si.framebufferHeight = static_cast<uint16_t>(height);
    global_framebuffer = { vram.get(), pitch, width, height };

    {
        const fuzz::SocketFeed feed(data + prefixSize, size - prefixSize);
        rfbsock = feed.socket();
        while (HandleRFBServerMessage()) { }
        rfbsock = -1;
    }

    for (int y = 0; y < height; ++y) {
        const Pixel* row = vram.get() + static_cast<size_t>(y) * pitch;
        if (!std::all_of(row + width, row + pitch, [](Pixel p) { return p == paddingSentinel; }))
            abort(); // a decoder wrote into the row padding, outside the framebuffer
    }
    global_framebuffer = { nullptr, 0, 0, 0 };
    return 0;
}
