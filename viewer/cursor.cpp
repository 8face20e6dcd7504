#include "cursor.h"

#include "args.h"
#include "rfbproto.h"
#include "sockets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<deskfeed_cursor_hook_t> cursorHook { nullptr };
// One shape at a time, on the communication thread.
CursorShape shape;

// Reads and drops bytes in pieces that fit the scratch buffer.
bool skip(uint64_t bytes)
{
    while (bytes > 0) {
        const int n = static_cast<int>(std::min<uint64_t>(bytes, rfbBufferSize));
        if (!ReadExact(rfbsock, buffer, n))
            return false;
        bytes -= n;
    }
    return true;
}

} // namespace

void deskfeed_set_cursor_hook(deskfeed_cursor_hook_t hook)
{
    cursorHook.store(hook);
}

bool deskfeed_takes_cursor_shapes()
{
    return cursorHook.load() != nullptr;
}

bool HandleCursorShape(int hotX, int hotY, int width, int height)
{
    const uint64_t pixelBytes = uint64_t(width) * height * sizeof(Pixel);
    const uint64_t maskBytes = uint64_t((width + 7) / 8) * height;
    if (width > kCursorMaxSide || height > kCursorMaxSide) {
        fprintf(stderr, "%s: ignoring a cursor of %dx%d, larger than %dx%d\n", programName, width,
            height, kCursorMaxSide, kCursorMaxSide);
        return skip(pixelBytes + maskBytes);
    }
    if (!ReadExact(rfbsock, reinterpret_cast<char*>(shape.pixels), static_cast<int>(pixelBytes))
        || !ReadExact(rfbsock, reinterpret_cast<char*>(shape.mask), static_cast<int>(maskBytes)))
        return false;
    shape.width = width;
    shape.height = height;
    shape.hotX = hotX;
    shape.hotY = hotY;
    cursorHook.load()(shape);
    return true;
}
