// The DesktopSize pseudo-encoding: the server changed the framebuffer's size. Offered only when
// the owner takes size changes: it gives the session video memory for the new size. The
// session's thread only.
#pragma once

#include "session.h"

struct SessionState;

// Makes given (its memory and row pitch) the framebuffer the session draws into, for a
// width x height desktop: the clip bounds never reach past a row of the buffer.
void AttachFramebuffer(SessionState& s, const Framebuffer& given, unsigned width, unsigned height);

// A DesktopSize rectangle of width x height: asks the delegate for memory of that size, then
// the server for the whole new picture. False when the size was not taken or the request
// failed; the session then ends.
bool HandleDesktopSize(SessionState& s, unsigned width, unsigned height);
