#include "desktopsize.h"

#include "fbgl.h"
#include "rfbproto.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

std::atomic<deskfeed_resize_hook_t> resizeHook { nullptr };

} // namespace

void deskfeed_set_resize_hook(deskfeed_resize_hook_t hook)
{
    resizeHook.store(hook);
}

bool deskfeed_takes_size_changes()
{
    return resizeHook.load() != nullptr;
}

void deskfeed_set_framebuffer(void* pVideoRam, int pitch, unsigned width, unsigned height)
{
    si.framebufferWidth = static_cast<uint16_t>(width);
    si.framebufferHeight = static_cast<uint16_t>(height);
    global_framebuffer.v_buf = static_cast<Pixel*>(pVideoRam);
    global_framebuffer.v_xsize = pitch;
    // The clip bounds never reach past a row of the new buffer.
    global_framebuffer.v_width = std::min<int>(static_cast<int>(width), pitch);
    global_framebuffer.v_height = static_cast<int>(height);
}

bool HandleDesktopSize(unsigned width, unsigned height)
{
    // The hook reports why it did not take the size, unless it was a stop.
    if (!resizeHook.load()(width, height))
        return false;
    // What was on the screen before means nothing at the new size.
    return SendFramebufferUpdateRequest(
        0, 0, static_cast<int>(width), static_cast<int>(height), false);
}
