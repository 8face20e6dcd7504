// The Cursor pseudo-encoding: the server's pointer shape, for the owner to draw at the pointer
// itself, so that it moves at once. Offered only when the owner takes cursor shapes; servers
// then stop drawing their own pointer into the picture. The session's thread only.
#pragma once

struct SessionState;

// Reads a Cursor rectangle of the given size with its hot spot at (hotX, hotY) and hands the
// shape to the delegate. False when a read fails.
bool HandleCursorShape(SessionState& s, int hotX, int hotY, int width, int height);
