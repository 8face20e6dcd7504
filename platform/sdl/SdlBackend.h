// The SDL2 backend: a window (1280 x 720 by default) or full screen, as the platform settings
// say; the video plane as a streaming RGB565 texture scaled into its destination, the graphics
// plane as an alpha-blended texture over it; keyboard keys as remote codes (a held key repeats;
// closing the window is kRemoteExit); F12 saves the composed output as a PNG in the user's
// pictures folder (SdlScreenshotPath.h) and prints its path. SDL's own signal handlers stay off.
// Without an X or Wayland display it uses SDL's KMS/DRM driver on the console: always full
// screen, no mouse cursor, and the terminal kept quiet (SdlConsoleQuiet).
//
// Threads: Wake from any thread; everything else on the framework thread.
#pragma once

#include "CascadeBackend.h"
#include "SdlConsole.h"
#include "SdlKeyMap.h"

#include <SDL.h>
#include <atomic>
#include <memory>

class SdlBackend final : public CascadeBackend {
public:
    SdlBackend();
    ~SdlBackend() override;

    const char* GetName() const override { return "sdl"; }
    bool Open(const CascadeDims& output, std::string& whyNot) override;
    void PumpEvents(CascadeInputSink& sink, uint32_t timeoutMs) override;
    void Wake() override;
    void Present(const CascadeBitmap& graphics, const CascadeRect& changed,
        const CascadeVideoPlane* video, bool bVideoChanged) override;

    // The X11 window id of the output window (0 when there is none); for tests that capture
    // the window with X tools.
    unsigned long GetX11Window() const;
    // Writes the composed output, at the output's size, as a PNG; false with the reason on
    // stderr.
    bool SaveScreenshot(const std::string& path);

private:
    // Starts SDL's video, on the console with the KMS/DRM driver; false with the reason.
    bool InitVideo(std::string& whyNot);
    void HandleEvent(const SDL_Event& event, CascadeInputSink& sink);
    void HandleKey(const SDL_KeyboardEvent& key, CascadeInputSink& sink);
    bool UploadVideo(const CascadeVideoPlane& video);
    void Render();
    void SaveScreenshotForTheUser();

    CascadeDims m_output;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pGraphics = nullptr;
    SDL_Texture* m_pVideo = nullptr;
    CascadeDims m_videoSize;
    CascadeVideoPlane m_videoShown;
    bool m_bVideoVisible = false;
    std::unique_ptr<SdlKeyMap> m_pKeys;
    std::unique_ptr<SdlConsoleQuiet> m_pConsole; // on the console only
    uint32_t m_wakeEvent = 0;
    std::atomic<bool> m_bWakePending { false };
    std::atomic<bool> m_bOpen { false };
};

// A new SDL backend for the backend table; not yet opened.
CascadeBackend* CreateSdlBackend();
