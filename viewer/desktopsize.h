// The DesktopSize pseudo-encoding: the server changed the framebuffer's size. The program that
// shows the picture takes the new size by giving the engine video memory for it; the engine
// offers the pseudo-encoding only when such a program has installed its hook.
#pragma once

// Called on the communication thread with the new size, which may be anything a server sends
// (zero, or past what a scaler shows). Returns true once the program has called
// deskfeed_set_framebuffer for that size, false when it cannot show it (it says why) or the
// thread is being stopped; the session then ends.
// While the hook runs, the communication thread writes no pixel, so the program may give the
// old memory back. Set before the thread starts; null for none.
using deskfeed_resize_hook_t = bool (*)(unsigned width, unsigned height);
void deskfeed_set_resize_hook(deskfeed_resize_hook_t hook);
bool deskfeed_takes_size_changes();

// Makes pVideoRam, rows of pitch pixels (at least width), the video buffer of a width x height
// framebuffer. From the resize hook, or from whichever thread it waits for.
void deskfeed_set_framebuffer(void* pVideoRam, int pitch, unsigned width, unsigned height);

// A DesktopSize rectangle of width x height: asks the hook to take the size, then asks the
// server for the whole new picture. False when the size was not taken or the request failed.
// Only called when a hook is set.
bool HandleDesktopSize(unsigned width, unsigned height);
