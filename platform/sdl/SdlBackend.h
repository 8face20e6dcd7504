// The SDL2 backend: a window (1280 x 720 by default) or full screen, as the platform settings
// say; the video plane as a streaming RGB565 texture scaled into its destination, the graphics
// plane as an alpha-blended texture over it; keyboard keys as remote codes (a held key repeats;
// closing the window is kRemoteExit); F12 saves the composed output as a PNG in the user's
// pictures folder (SdlScreenshotPath.h) and prints its path. SDL's own signal handlers stay off.
// Without an X or Wayland display it uses SDL's KMS/DRM driver on the console: always full
// screen, no mouse cursor, and the terminal kept quiet (SdlConsoleQuiet).
//
// A frame takes only what changed to the GPU: the changed rectangles of each plane are uploaded,
// and the output is composed only where they show, into a target texture that keeps the whole
// frame between presents (a window's back buffer need not keep anything), then copied to the
// window. Where the X server can show parts of a back buffer (SdlSubBufferCopy.h), the back
// buffer is never swapped and so keeps the frame itself: the areas are composed straight into it
// and only they are shown, with no copy of the whole frame. Each composed area is drawn as the
// whole frame would be, every plane clipped to it, so that the picture is the same; the graphics
// plane is left out wherever nothing is drawn on it. A frame that changes most of the output is
// composed straight into the window instead, which saves the copy, and so is every frame of a
// window that is not the output's size (letterboxed full screen), so that the picture is scaled
// once, from the source to the screen. A present with no change makes no SDL call at all.
//
// Threads: Wake from any thread; everything else on the framework thread.
#pragma once

#include "CascadeBackend.h"
#include "SdlConsole.h"
#include "SdlKeyMap.h"
#include "SdlSubBufferCopy.h"

#include <SDL.h>
#include <atomic>
#include <memory>
#include <vector>

// What the backend has sent to the GPU since it was opened, for tests and figures.
struct SdlPresentCounts {
    uint64_t uploads = 0; // texture updates, one for each rectangle
    uint64_t uploadedBytes = 0;
    uint64_t composes = 0; // frames composed and presented
};

class SdlBackend final : public CascadeBackend {
public:
    SdlBackend();
    ~SdlBackend() override;

    const char* GetName() const override { return "sdl"; }
    // True on SDL's KMS/DRM driver, chosen by the console start or by SDL_VIDEODRIVER.
    bool IsConsole() const override { return m_pConsole != nullptr; }
    bool Open(const CascadeDims& output, std::string& whyNot) override;
    void PumpEvents(CascadeInputSink& sink, uint32_t timeoutMs) override;
    void Wake() override;
    void Present(const CascadeBitmap& graphics, const CascadeVideoPlane* video,
        const CascadeFrameChanges& changes) override;

    // The X11 window id of the output window (0 when there is none); for tests that capture
    // the window with X tools.
    unsigned long GetX11Window() const;
    // Writes the composed output, at the output's size, as a PNG; false with the reason on
    // stderr.
    bool SaveScreenshot(const std::string& path);
    const SdlPresentCounts& GetPresentCounts() const { return m_counts; }

private:
    // Starts SDL's video, on the console with the KMS/DRM driver; false with the reason.
    bool InitVideo(std::string& whyNot);
    void HandleEvent(const SDL_Event& event, CascadeInputSink& sink);
    void HandleKey(const SDL_KeyboardEvent& key, CascadeInputSink& sink);
    void UploadGraphics(const CascadeBitmap& graphics, const CascadeRect& area);
    // Makes the video texture fit the plane; false when there is none.
    bool PrepareVideoTexture(const CascadeVideoPlane& video);
    bool UploadVideo(const CascadeVideoPlane& video, const CascadeRect& area);
    // The output areas that the changes touch, after uploading what changed.
    std::vector<CascadeRect> Upload(const CascadeBitmap& graphics, const CascadeVideoPlane* video,
        const CascadeFrameChanges& changes);
    // Composes the areas of the output (output pixels) and presents the frame.
    void Compose(const std::vector<CascadeRect>& areas, const CascadeBitmap& graphics);
    // Composes into the window's back buffer, which keeps the frame, and shows just the areas.
    void ComposeInBackBuffer(const std::vector<CascadeRect>& areas, const CascadeBitmap& graphics);
    // Composes into the frame texture, copies it to the window and presents.
    void ComposeThroughFrame(const std::vector<CascadeRect>& areas, const CascadeBitmap& graphics);
    void PresentBackBuffer();
    // Draws area of the output into the current render target as the whole frame would be;
    // ink is where the graphics plane may show in it.
    void DrawArea(const CascadeRect& area, const CascadeRect& ink);
    // Composes the whole output straight into the window.
    void DrawWindow();
    // Makes the frame texture hold the whole frame again.
    void RefreshFrame();
    // Whether the window is the output's size, pixel for pixel.
    bool OutputFitsWindow() const;
    // Whether the frame texture can be copied pixel for pixel onto the window.
    bool FrameFitsWindow() const;
    // Whether the back buffer is never swapped, only shown in parts, and so keeps the frame.
    bool KeepsFrameInBackBuffer() const;
    // Shows the window's picture again (uncovered, or full screen came into effect).
    void RedrawWindow();
    void SaveScreenshotForTheUser();

    CascadeDims m_output;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pGraphics = nullptr;
    SDL_Texture* m_pVideo = nullptr;
    SDL_Texture* m_pFrame = nullptr; // the composed output; null where targets are not supported
    bool m_bFrameStale = true; // m_pFrame does not hold the frame on screen
    bool m_bBackBufferHoldsFrame = false; // only while nothing swapped it
    CascadeRect m_ink; // where the graphics plane may show, as last uploaded
    CascadeDims m_videoSize;
    CascadeVideoPlane m_videoShown;
    bool m_bVideoVisible = false;
    SdlPresentCounts m_counts;
    std::unique_ptr<SdlSubBufferCopy> m_pSubBuffer;
    std::unique_ptr<SdlKeyMap> m_pKeys;
    std::unique_ptr<SdlConsoleQuiet> m_pConsole; // on the console only
    uint32_t m_wakeEvent = 0;
    std::atomic<bool> m_bWakePending { false };
    std::atomic<bool> m_bOpen { false };
};

// A new SDL backend for the backend table; not yet opened.
CascadeBackend* CreateSdlBackend();
