// A synthetic desktop of the kind a viewer mostly shows: a flat wallpaper, a panel, windows
// with title bars, lines of anti-aliased text and a terminal. Deterministic, so every run
// decodes the same streams.
#pragma once

#include "rfb_stream.h"

rfbtest::Picture desktopPicture(int width, int height);
// The same desktop with an image viewer over its middle showing a photo (the test desktop's), as
// JPEG is for.
rfbtest::Picture photoDesktopPicture(int width, int height);
