#include "SdlBackend.h"

#include "CascadeCompose.h"
#include "CascadePlatformSettings.h"
#include "CascadeRemoteKeys.h"
#include "SdlLogOutput.h"
#include "SdlScreenshotPath.h"
#include "output_streams.h"

#include <SDL_syswm.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace {

// SDL falls back to drivers that show nothing when no display is reachable; the program must
// not run unseen unless the user asked for such a driver by name.
bool isInvisibleDriverByDefault()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool bInvisible = driver != nullptr
        && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return bInvisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr;
}

SDL_Rect toSdl(const CascadeRect& rect)
{
    return { rect.x, rect.y, int(rect.w), int(rect.h) };
}

} // namespace

CascadeBackend* CreateSdlBackend()
{
    return new SdlBackend();
}

SdlBackend::SdlBackend()
{
    // Signals belong to the application, which turns them into an orderly stop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    RouteSdlLogToStreams();
}

SdlBackend::~SdlBackend()
{
    m_bOpen.store(false);
    if (m_pFrame != nullptr)
        SDL_DestroyTexture(m_pFrame);
    if (m_pVideo != nullptr)
        SDL_DestroyTexture(m_pVideo);
    if (m_pGraphics != nullptr)
        SDL_DestroyTexture(m_pGraphics);
    if (m_pRenderer != nullptr)
        SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow != nullptr) {
        SDL_DestroyWindow(m_pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    m_pConsole.reset();
}

bool SdlBackend::Open(const CascadeDims& output, std::string& whyNot)
{
    if (!InitVideo(whyNot))
        return false;
    if (isInvisibleDriverByDefault()) {
        whyNot = std::string("no display found (SDL offers only its \"")
            + SDL_GetCurrentVideoDriver() + "\" driver, which shows nothing; is DISPLAY set?)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    const CascadePlatformSettings& settings = CascadePlatformSettings::Get();
    SDL_Rect place { int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), int(output.w),
        int(output.h) };
    Uint32 flags = 0;
    // Full screen is also made the size of the display from the start: without a window
    // manager X ignores the full-screen request, and the window would stay output-sized. A
    // console has no windows: there the picture is always the whole screen.
    const bool bFullscreen = settings.bFullscreen || m_pConsole != nullptr;
    if (bFullscreen && SDL_GetDisplayBounds(0, &place) == 0)
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    m_pWindow = SDL_CreateWindow("Trevalo", place.x, place.y, place.w, place.h, flags);
    if (m_pWindow != nullptr)
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
    if (m_pRenderer != nullptr) {
        // Letterboxes the output into a full screen of another shape.
        SDL_RenderSetLogicalSize(m_pRenderer, int(output.w), int(output.h));
        // Written only with SDL_UpdateTexture: a static texture keeps no copy in our memory.
        m_pGraphics = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGBA8888,
            SDL_TEXTUREACCESS_STATIC, int(output.w), int(output.h));
        if (SDL_RenderTargetSupported(m_pRenderer))
            m_pFrame = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGBA8888,
                SDL_TEXTUREACCESS_TARGET, int(output.w), int(output.h));
    }
    m_pSubBuffer = std::make_unique<SdlSubBufferCopy>(m_pWindow, m_pRenderer);
    m_wakeEvent = SDL_RegisterEvents(1);
    if (m_pGraphics == nullptr || m_wakeEvent == Uint32(-1)) {
        whyNot = SDL_GetError();
        return false;
    }
    SDL_SetTextureBlendMode(m_pGraphics, SDL_BLENDMODE_BLEND);
    if (m_pFrame != nullptr) {
        // Copied onto a window of its own size only: pixel for pixel.
        SDL_SetTextureBlendMode(m_pFrame, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(m_pFrame, SDL_ScaleModeNearest);
    }
    // The mouse does nothing in the viewer; on the television its cursor would only be in the way.
    if (bFullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    m_output = output;
    m_pKeys = std::make_unique<SdlKeyMap>(settings.keyOverrides);
    m_bOpen.store(true);
    return true;
}

bool SdlBackend::InitVideo(std::string& whyNot)
{
    // Without a GPU, Mesa's software rasteriser starts a thread for every core and wakes them
    // all for each frame however small: on a machine of many cores a turning spinner cost more
    // in wake-ups than in drawing. Four draw a whole TV frame as fast. A user's own count wins.
    // Set before SDL starts, while no other thread reads the environment.
    setenv("LP_NUM_THREADS", "4", 0);
    const bool bConsole = SdlOnConsole();
    // SDL would otherwise end up in a driver that shows nothing; a box without a desktop has
    // the KMS/DRM one.
    if (bConsole)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    const bool bInit = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (bConsole)
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (bInit) {
        if (SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "kmsdrm") == 0)
            m_pConsole = std::make_unique<SdlConsoleQuiet>(STDIN_FILENO);
        return true;
    }
    whyNot = SDL_GetError();
    if (bConsole) {
        std::error_code error;
        const bool bDri = std::filesystem::exists("/dev/dri", error);
        whyNot = "no X or Wayland display, and the KMS/DRM driver failed: " + whyNot
            + (bDri ? "" : " (there is no /dev/dri)");
    }
    return false;
}

void SdlBackend::Wake()
{
    if (!m_bOpen.load() || m_bWakePending.exchange(true))
        return;
    SDL_Event event {};
    event.type = m_wakeEvent;
    SDL_PushEvent(&event);
}

void SdlBackend::PumpEvents(CascadeInputSink& sink, uint32_t timeoutMs)
{
    SDL_Event event;
    if (timeoutMs > 0 && SDL_WaitEventTimeout(&event, int(timeoutMs)) != 0)
        HandleEvent(event, sink);
    while (SDL_PollEvent(&event) != 0)
        HandleEvent(event, sink);
}

void SdlBackend::HandleEvent(const SDL_Event& event, CascadeInputSink& sink)
{
    if (event.type == m_wakeEvent) {
        m_bWakePending.store(false);
    } else if (event.type == SDL_QUIT) {
        sink.OnRemoteKey(kRemoteExit, true);
        sink.OnRemoteKey(kRemoteExit, false);
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        HandleKey(event.key, sink);
    } else if (event.type == SDL_WINDOWEVENT
        && (event.window.event == SDL_WINDOWEVENT_EXPOSED
            || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        // A resized back buffer holds nothing yet.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m_bBackBufferHoldsFrame = false;
        RedrawWindow();
    } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        // The frame texture and the back buffer lost what they held.
        m_bFrameStale = true;
        m_bBackBufferHoldsFrame = false;
    }
}

void SdlBackend::HandleKey(const SDL_KeyboardEvent& key, CascadeInputSink& sink)
{
    const bool bDown = key.type == SDL_KEYDOWN;
    if (key.keysym.sym == SDLK_F12) {
        if (bDown && key.repeat == 0)
            SaveScreenshotForTheUser();
        return;
    }
    // A repeat of a held key arrives as another press, as a remote's repeat does.
    if (const unsigned long code = m_pKeys->Lookup(key.keysym.sym); code != 0)
        sink.OnRemoteKey(code, bDown);
}

void SdlBackend::UploadGraphics(const CascadeBitmap& graphics, const CascadeRect& area)
{
    const SDL_Rect rect = toSdl(area);
    const uint32_t* first = graphics.GetPixels() + size_t(area.y) * m_output.w + uint32_t(area.x);
    SDL_UpdateTexture(m_pGraphics, &rect, first, int(m_output.w * 4));
    ++m_counts.uploads;
    m_counts.uploadedBytes += uint64_t(area.w) * area.h * 4;
}

bool SdlBackend::PrepareVideoTexture(const CascadeVideoPlane& video)
{
    if (m_pVideo != nullptr && m_videoSize == video.source)
        return true;
    if (m_pVideo != nullptr)
        SDL_DestroyTexture(m_pVideo);
    m_pVideo = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
        int(video.source.w), int(video.source.h));
    m_videoSize = m_pVideo != nullptr ? video.source : CascadeDims {};
    if (m_pVideo == nullptr)
        return false;
    SDL_SetTextureScaleMode(m_pVideo, SDL_ScaleModeLinear);
    return true;
}

bool SdlBackend::UploadVideo(const CascadeVideoPlane& video, const CascadeRect& area)
{
    // Locked on the area alone, the texture sends only its rows and columns to the GPU.
    const SDL_Rect rect = toSdl(area);
    void* pixels = nullptr;
    int pitchBytes = 0;
    if (SDL_LockTexture(m_pVideo, &rect, &pixels, &pitchBytes) != 0)
        return false;
    CascadeCopySharedVideoMemory(
        video, area, static_cast<uint16_t*>(pixels), uint32_t(pitchBytes / 2));
    SDL_UnlockTexture(m_pVideo);
    ++m_counts.uploads;
    m_counts.uploadedBytes += uint64_t(area.w) * area.h * 2;
    return true;
}

std::vector<CascadeRect> SdlBackend::Upload(const CascadeBitmap& graphics,
    const CascadeVideoPlane* video, const CascadeFrameChanges& changes)
{
    const CascadeRect output(0, 0, m_output.w, m_output.h);
    std::vector<CascadeRect> areas;
    if (const CascadeRect area = changes.graphics.Intersect(output);
        !area.IsEmpty() && graphics.GetDims() == m_output) {
        UploadGraphics(graphics, area);
        areas.push_back(area);
    }
    if (changes.bVideoReplaced || (video != nullptr && m_videoSize != video->source)) {
        m_bVideoVisible = video != nullptr && PrepareVideoTexture(*video)
            && UploadVideo(*video, { 0, 0, video->source.w, video->source.h });
        m_videoShown = video != nullptr ? *video : CascadeVideoPlane {};
        // Where the picture was may be black now: all of the output is drawn again.
        areas.assign(1, output);
        return areas;
    }
    if (video == nullptr || !m_bVideoVisible)
        return areas;
    for (const CascadeRect& changed : changes.video) {
        const CascadeRect area = CascadeVideoOutputArea(*video, changed).Intersect(output);
        // A clip of no size would clip nothing: an area that shows nowhere is left out.
        if (UploadVideo(*video, changed) && !area.IsEmpty())
            areas.push_back(area);
    }
    return areas;
}

void SdlBackend::Present(const CascadeBitmap& graphics, const CascadeVideoPlane* video,
    const CascadeFrameChanges& changes)
{
    if (changes.IsEmpty())
        return;
    const std::vector<CascadeRect> areas = Upload(graphics, video, changes);
    m_ink = graphics.GetInkBounds({ 0, 0, m_output.w, m_output.h });
    if (!areas.empty())
        Compose(areas, graphics);
}

namespace {

// Whether composing the areas would cost about as much as composing the whole output.
bool coversMostOf(const std::vector<CascadeRect>& areas, const CascadeDims& output)
{
    uint64_t pixels = 0;
    for (const CascadeRect& area : areas)
        pixels += uint64_t(area.w) * area.h;
    return pixels * 2 >= uint64_t(output.w) * output.h;
}

} // namespace

bool SdlBackend::OutputFitsWindow() const
{
    int w = 0, h = 0;
    return SDL_GetRendererOutputSize(m_pRenderer, &w, &h) == 0 && uint32_t(w) == m_output.w
        && uint32_t(h) == m_output.h;
}

bool SdlBackend::FrameFitsWindow() const
{
    return m_pFrame != nullptr && OutputFitsWindow();
}

bool SdlBackend::KeepsFrameInBackBuffer() const
{
    return m_pSubBuffer->Available() && OutputFitsWindow();
}

void SdlBackend::Compose(const std::vector<CascadeRect>& areas, const CascadeBitmap& graphics)
{
    if (KeepsFrameInBackBuffer())
        ComposeInBackBuffer(areas, graphics);
    else
        ComposeThroughFrame(areas, graphics);
    ++m_counts.composes;
}

void SdlBackend::ComposeInBackBuffer(
    const std::vector<CascadeRect>& areas, const CascadeBitmap& graphics)
{
    // The frame texture is not kept up to date meanwhile.
    m_bFrameStale = true;
    const CascadeRect output(0, 0, m_output.w, m_output.h);
    if (!m_bBackBufferHoldsFrame || coversMostOf(areas, m_output)) {
        DrawArea(output, m_ink);
        m_pSubBuffer->Show({ output });
        m_bBackBufferHoldsFrame = true;
        return;
    }
    for (const CascadeRect& area : areas)
        DrawArea(area, graphics.GetInkBounds(area));
    m_pSubBuffer->Show(areas);
}

void SdlBackend::ComposeThroughFrame(
    const std::vector<CascadeRect>& areas, const CascadeBitmap& graphics)
{
    if (!FrameFitsWindow() || coversMostOf(areas, m_output)) {
        DrawWindow();
    } else {
        if (m_bFrameStale)
            RefreshFrame();
        SDL_SetRenderTarget(m_pRenderer, m_pFrame);
        for (const CascadeRect& area : areas)
            DrawArea(area, graphics.GetInkBounds(area));
        SDL_SetRenderTarget(m_pRenderer, nullptr);
        SDL_RenderCopy(m_pRenderer, m_pFrame, nullptr, nullptr);
    }
    PresentBackBuffer();
}

void SdlBackend::PresentBackBuffer()
{
    SDL_RenderPresent(m_pRenderer);
    // After a swap the back buffer holds nothing that can be relied on.
    m_bBackBufferHoldsFrame = false;
}

void SdlBackend::DrawWindow()
{
    // Letterboxed, the window has borders outside the output that only a clear reaches.
    if (!FrameFitsWindow()) {
        SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
        SDL_RenderClear(m_pRenderer);
    }
    DrawArea({ 0, 0, m_output.w, m_output.h }, m_ink);
    m_bFrameStale = true;
}

void SdlBackend::DrawArea(const CascadeRect& area, const CascadeRect& ink)
{
    const SDL_Rect clip = toSdl(area);
    SDL_RenderSetClipRect(m_pRenderer, &clip);
    const CascadeRect picture = m_bVideoVisible
        ? m_videoShown.dest.Intersect(m_videoShown.crop).Intersect(area)
        : CascadeRect();
    // Black where no picture covers the area.
    if (picture != area) {
        SDL_SetRenderDrawBlendMode(m_pRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
        SDL_RenderFillRect(m_pRenderer, &clip);
    }
    // The whole picture and the whole plane, clipped: each pixel comes out as in a full frame.
    if (!picture.IsEmpty()) {
        const SDL_Rect pictureClip = toSdl(picture);
        const SDL_Rect dest = toSdl(m_videoShown.dest);
        SDL_RenderSetClipRect(m_pRenderer, &pictureClip);
        SDL_RenderCopy(m_pRenderer, m_pVideo, nullptr, &dest);
    }
    if (const CascadeRect shows = ink.Intersect(area); !shows.IsEmpty()) {
        const SDL_Rect inkClip = toSdl(shows);
        SDL_RenderSetClipRect(m_pRenderer, &inkClip);
        SDL_RenderCopy(m_pRenderer, m_pGraphics, nullptr, nullptr);
    }
    SDL_RenderSetClipRect(m_pRenderer, nullptr);
}

void SdlBackend::RefreshFrame()
{
    SDL_SetRenderTarget(m_pRenderer, m_pFrame);
    DrawArea({ 0, 0, m_output.w, m_output.h }, m_ink);
    SDL_SetRenderTarget(m_pRenderer, nullptr);
    m_bFrameStale = false;
}

void SdlBackend::RedrawWindow()
{
    if (KeepsFrameInBackBuffer()) {
        const CascadeRect output(0, 0, m_output.w, m_output.h);
        if (!m_bBackBufferHoldsFrame)
            DrawArea(output, m_ink);
        m_pSubBuffer->Show({ output });
        m_bBackBufferHoldsFrame = true;
        return;
    }
    if (FrameFitsWindow() && !m_bFrameStale)
        SDL_RenderCopy(m_pRenderer, m_pFrame, nullptr, nullptr);
    else
        DrawWindow();
    PresentBackBuffer();
}

bool SdlBackend::SaveScreenshot(const std::string& path)
{
    // Read from the frame texture, the output's size: the picture as the television gets it,
    // whatever size the window has.
    CascadeBitmap shot(m_output);
    uint32_t* pixels = shot.GetPixels();
    bool bRead = m_pFrame != nullptr;
    if (bRead) {
        if (m_bFrameStale)
            RefreshFrame();
        SDL_SetRenderTarget(m_pRenderer, m_pFrame);
        bRead = SDL_RenderReadPixels(
                    m_pRenderer, nullptr, SDL_PIXELFORMAT_RGBA8888, pixels, int(m_output.w * 4))
            == 0;
        SDL_SetRenderTarget(m_pRenderer, nullptr);
    }
    if (!bRead) {
        printError("cascade: cannot read the output: %s\n", SDL_GetError());
        return false;
    }
    // The output is opaque; what the renderer keeps in the alpha channel is not the picture.
    for (size_t i = 0; i < size_t(m_output.w) * m_output.h; ++i)
        pixels[i] |= 0xFF;
    return shot.SavePng(path);
}

void SdlBackend::SaveScreenshotForTheUser()
{
    const std::filesystem::path folder = ScreenshotFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error); // the state folder may be new
    const std::filesystem::path path = NewScreenshotPath(folder, std::time(nullptr));
    // The path on a line of its own, in one call: the engine's progress lines have no line end.
    if (SaveScreenshot(path.string()))
        printOutput("Screenshot saved to:\n%s\n", path.c_str());
}

unsigned long SdlBackend::GetX11Window() const
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (m_pWindow == nullptr || !SDL_GetWindowWMInfo(m_pWindow, &info)
        || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}
