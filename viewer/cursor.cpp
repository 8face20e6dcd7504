#include "cursor.h"

#include "session_state.h"

#include <algorithm>

namespace {

// Reads and drops bytes in pieces that fit the scratch buffer.
bool skip(SessionState& s, uint64_t bytes)
{
    while (bytes > 0) {
        const int n = static_cast<int>(std::min<uint64_t>(bytes, rfbBufferSize));
        if (!s.stream.ReadExact(s.buffer, n))
            return false;
        bytes -= n;
    }
    return true;
}

} // namespace

bool HandleCursorShape(SessionState& s, int hotX, int hotY, int width, int height)
{
    const uint64_t pixelBytes = uint64_t(width) * height * sizeof(Pixel);
    const uint64_t maskBytes = uint64_t((width + 7) / 8) * height;
    if (width > kCursorMaxSide || height > kCursorMaxSide) {
        s.report.say("ignoring a cursor of %dx%d, larger than %dx%d\n", width, height,
            kCursorMaxSide, kCursorMaxSide);
        return skip(s, pixelBytes + maskBytes);
    }
    CursorShape& shape = s.cursorShape;
    if (!s.stream.ReadExact(reinterpret_cast<char*>(shape.pixels), static_cast<int>(pixelBytes))
        || !s.stream.ReadExact(reinterpret_cast<char*>(shape.mask), static_cast<int>(maskBytes)))
        return false;
    shape.width = width;
    shape.height = height;
    shape.hotX = hotX;
    shape.hotY = hotY;
    s.delegate.takeCursorShape(shape);
    return true;
}
