#include "desktopsize.h"

#include "rfbproto.h"
#include "session_state.h"

#include <algorithm>

void AttachFramebuffer(SessionState& s, const Framebuffer& given, unsigned width, unsigned height)
{
    s.si.framebufferWidth = static_cast<uint16_t>(width);
    s.si.framebufferHeight = static_cast<uint16_t>(height);
    s.publishSize();
    s.global_framebuffer.v_buf = given.v_buf;
    s.global_framebuffer.v_xsize = given.v_xsize;
    s.global_framebuffer.v_width = std::min<int>(static_cast<int>(width), given.v_xsize);
    s.global_framebuffer.v_height = static_cast<int>(height);
}

bool HandleDesktopSize(SessionState& s, unsigned width, unsigned height)
{
    // The delegate reports why it did not take the size, unless it was a stop.
    const std::optional<Framebuffer> given = s.delegate.takeDesktopSize(width, height);
    if (!given)
        return false;
    AttachFramebuffer(s, *given, width, height);
    s.drawn.push_back({ 0, 0, s.global_framebuffer.v_width, s.global_framebuffer.v_height });
    // What was on the screen before means nothing at the new size.
    return SendFramebufferUpdateRequest(
        s, 0, 0, static_cast<int>(width), static_cast<int>(height), false);
}
