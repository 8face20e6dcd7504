// The Cursor pseudo-encoding: the server's pointer shape, for the program to draw at the
// pointer itself, so that it moves at once. The engine offers the pseudo-encoding only when a
// program has installed its hook; servers then stop drawing their own pointer into the picture.
#pragma once

#include "fbgl.h"

#include <cstdint>

// The largest shape taken, each way; larger ones are skipped with a warning.
constexpr int kCursorMaxSide = 128;

struct CursorShape {
    int width = 0, height = 0; // 0 x 0: no pointer to draw
    int hotX = 0, hotY = 0; // the point of the shape that sits at the pointer's position
    Pixel pixels[kCursorMaxSide * kCursorMaxSide]; // width per row, in the client format
    uint8_t mask[(kCursorMaxSide + 7) / 8 * kCursorMaxSide]; // a bit per pixel, 1 shows it
    // Whether pixel (x, y) of the shape shows; each row of the mask starts on a byte.
    bool Shows(int x, int y) const
    {
        return mask[y * ((width + 7) / 8) + x / 8] & (0x80 >> (x % 8));
    }
};

// Called on the communication thread with each new shape; the shape lives only for the call.
// Set before the thread starts; null for none.
using deskfeed_cursor_hook_t = void (*)(const CursorShape& shape);
void deskfeed_set_cursor_hook(deskfeed_cursor_hook_t hook);
bool deskfeed_takes_cursor_shapes();

// Reads a Cursor rectangle of the given size with its hot spot at (hotX, hotY) and hands the
// shape to the hook. False when a read fails. Only called when a hook is set.
bool HandleCursorShape(int hotX, int hotY, int width, int height);
