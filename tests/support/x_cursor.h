// The cursor an X display shows now, read with the XFIXES extension: the shape a VNC server
// sends as its Cursor pseudo-encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XCursorImage {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> argb; // row after row; alpha in the top byte, premultiplied
};

// Throws std::runtime_error when the display cannot be opened or has no XFIXES.
XCursorImage currentCursor(const std::string& display);
