// Tight rectangles as the decoder sees them once inflated: the target compresses each basic
// rectangle's filtered data through the stream its control byte names (starting that stream
// anew where the control byte resets it, as a server would), so the fuzzer explores the filters,
// palettes, sizes and reset bits instead of fighting zlib's checksums; JPEG data goes as it is.
// Any access outside the video buffer is caught by ASan or by the check of the row padding
// (fuzz_video.h).
//
// Input: width and height (1 byte each, modulo maxSide + 1), the row padding in pixels (1 byte,
// modulo maxPadding + 1), then rectangles until the input ends, each: x, y, w, h (1 byte each),
// the control byte, then by its compression type:
// - basic: the filter id if the control byte names one, and for the palette filter its size byte
//   and 2 bytes a colour; then a length n (2 bytes, big-endian) and n bytes of filtered data;
// - fill: the pixel (2 bytes);
// - JPEG: a length n (2 bytes, big-endian) and n bytes of JPEG data;
// - anything else: nothing.
#include "fuzz_support.h"
#include "fuzz_video.h"
#include "rfb_stream.h"
#include "socket_feed.h"
#include "test_delegate.h"
#include "tight_stream.h"

#include <cstdint>
#include <memory>

namespace {

constexpr int maxSide = 160;
constexpr int maxPadding = 8;
constexpr size_t prefixSize = 3;

// The input's bytes, taken in order; past the end it gives zeros and says so.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_pos >= m_size; }
    unsigned byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    unsigned u16() { return byte() << 8 | byte(); }
    rfbtest::RfbStream bytes(size_t n)
    {
        rfbtest::RfbStream s;
        while (n-- > 0 && !done())
            s.u8(byte());
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void basicRect(Input& in, unsigned control, rfbtest::TightEncoder& encoder, rfbtest::RfbStream& s)
{
    if (control & 0x40) {
        const unsigned filter = in.byte();
        s.u8(filter);
        if (filter == 1) {
            const unsigned sizeLessOne = in.byte();
            s.u8(sizeLessOne).append(in.bytes((sizeLessOne + 1) * 2));
        }
    }
    const rfbtest::RfbStream data = in.bytes(in.u16());
    const int stream = (control >> 4) & 3;
    if (control & (1u << stream))
        encoder.reset(stream);
    if (data.size() < 12) {
        s.append(data);
        return;
    }
    const rfbtest::RfbStream compressed = encoder.compress(stream, data);
    rfbtest::compactLength(s, static_cast<uint32_t>(compressed.size())).append(compressed);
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
    const int width = data[0] % (maxSide + 1);
    const int height = data[1] % (maxSide + 1);
    const fuzz::GuardedVideo video(width, height, data[2] % (maxPadding + 1));
    TestDelegate owner;
    const auto state = std::make_unique<SessionState>(SessionConfig {}, ConnectTarget {}, owner);
    video.attach(*state);
    Input in(data + prefixSize, size - prefixSize);
    rfbtest::TightEncoder encoder;
    rfbtest::UpdateBuilder update;
    while (!in.done()) {
        const unsigned x = in.byte(), y = in.byte(), w = in.byte(), h = in.byte();
        const unsigned control = in.byte();
        update.header(x, y, w, h, rfbEncodingTight);
        rfbtest::RfbStream& s = update.body().u8(control);
        const unsigned type = control >> 4;
        if (type < 8) {
            basicRect(in, control, encoder, s);
        } else if (type == 8) {
            s.append(in.bytes(2));
        } else if (type == 9) {
            const rfbtest::RfbStream jpeg = in.bytes(in.u16());
            rfbtest::compactLength(s, static_cast<uint32_t>(jpeg.size())).append(jpeg);
        }
    }
    const rfbtest::RfbStream stream = update.message();

    const fuzz::SocketFeed feed(*state, stream.bytes.data(), stream.size());
    HandleRFBServerMessage(*state);
    return 0;
}
