#include "SdlSubBufferCopy.h"

#include <SDL_syswm.h>
#include <cstring>
#include <string_view>

namespace {

using CopyFunction = void (*)(Display*, XID drawable, int x, int y, int width, int height);

bool listsExtension(const char* extensions, std::string_view name)
{
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name.data()));
         at += name.size()) {
        const bool bStart = at == extensions || at[-1] == ' ';
        const char after = at[name.size()];
        if (bStart && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

} // namespace

SdlSubBufferCopy::SdlSubBufferCopy(SDL_Window* window, SDL_Renderer* renderer)
    : m_pWindow(window)
    , m_pRenderer(renderer)
{
    SDL_RendererInfo renderInfo;
    SDL_SysWMinfo windowInfo;
    SDL_VERSION(&windowInfo.version);
    if (SDL_GetRendererInfo(renderer, &renderInfo) != 0
        || std::strcmp(renderInfo.name, "opengl") != 0 || !SDL_GetWindowWMInfo(window, &windowInfo)
        || windowInfo.subsystem != SDL_SYSWM_X11)
        return;
    using QueryFunction = const char* (*)(Display*, int);
    const auto query
        = reinterpret_cast<QueryFunction>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    Display* display = windowInfo.info.x11.display;
    if (query == nullptr
        || !listsExtension(query(display, XDefaultScreen(display)), "GLX_MESA_copy_sub_buffer"))
        return;
    m_pDisplay = display;
    m_drawable = windowInfo.info.x11.window;
    m_pCopy = SDL_GL_GetProcAddress("glXCopySubBufferMESA");
}

void SdlSubBufferCopy::Show(const std::vector<CascadeRect>& areas)
{
    SDL_RenderFlush(m_pRenderer);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &width, &height);
    // GL counts rows from the bottom.
    const auto copy = reinterpret_cast<CopyFunction>(m_pCopy);
    for (const CascadeRect& area : areas)
        copy(static_cast<Display*>(m_pDisplay), m_drawable, area.x, height - area.y - int(area.h),
            int(area.w), int(area.h));
}
