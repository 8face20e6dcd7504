// ZRLE tiles as the decoder sees them once inflated: the target compresses the input's tile data
// into one ZRLE rectangle over the whole framebuffer, so the fuzzer explores the sub-encodings,
// palettes and runs instead of fighting zlib's checksums (server_messages_fuzzer feeds raw,
// possibly broken, zlib data). Any access outside the video buffer is caught by ASan or by the
// check of the row padding (fuzz_video.h).
//
// Input: width and height (1 byte each, modulo maxSide + 1), the row padding in pixels (1 byte,
// modulo maxPadding + 1), then the inflated tile data.
#include "deskfeed.h"
#include "fuzz_support.h"
#include "fuzz_video.h"
#include "rfb_stream.h"
#include "socket_feed.h"
#include "zrle.h"
#include "zrle_stream.h"

#include <cstdint>

namespace {

constexpr int maxSide = 160; // up to three tiles across and down, edge tiles of any size
constexpr int maxPadding = 8;
constexpr size_t prefixSize = 3;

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
    const int width = data[0] % (maxSide + 1);
    const int height = data[1] % (maxSide + 1);
    const fuzz::GuardedVideo video(width, height, data[2] % (maxPadding + 1));
    rfbtest::RfbStream tiles;
    tiles.bytes.assign(data + prefixSize, data + size);
    rfbtest::ZrleEncoder encoder;
    rfbtest::UpdateBuilder update;
    encoder.rectFromData(update, { 0, 0, width, height }, tiles);
    const rfbtest::RfbStream stream = update.message();

    ResetZRLEStream();
    const fuzz::SocketFeed feed(stream.bytes.data(), stream.size());
    rfbsock = feed.socket();
    HandleRFBServerMessage();
    rfbsock = -1;
    return 0;
}
