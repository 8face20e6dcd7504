// The main window: covers the screen, owns the video scaler that shows the remote desktop, the
// keymaps, the on-screen keyboard and the communication thread, and turns remote keys into RFB
// key and pointer events. One per process, built with the application object; every operation
// runs on the framework thread.
//
// Stopping: when the window vanishes (the run loop ends through Exit, a closed window, a quit
// signal or a lost connection) it stops the engine, joins the communication thread and only
// then releases the scaler memory, so nothing frees the memory while the thread can write it.
#pragma once

#include "Cascade.h"
#include "Keymaps.h"
#include "VncPrefs.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/time.h>
#include <thread>

class KeyboardWindow;

// The start record of the communication thread.
struct args_t {
    int argc;
    char** argv;
    void* pvram; // the scaler memory the engine decodes into
    std::atomic<bool>* pbStop; // the window's stop flag
};

// The command line, stored by main before the run loop starts.
extern int g_ciArgs;
extern char** g_ppszArgs;

// The communication thread's body: runs the update loop over the args_t in pData. A lost
// connection ends the application with status 1 through the run loop.
void* vncCommThreadWorker(void* pData);

// The on-screen keyboard's entry callback; pData is the TrevaloWindow.
void keyHandler(const CascadeString& str, void* pData);

class TrevaloWindow : public CascadeWindow {
public:
    // Reads the time of day; tests put their own clock in.
    using TimeSource = std::function<timeval()>;

    TrevaloWindow();
    ~TrevaloWindow() override;

    void OnPaint(CascadeBitmap& bitmap) override;
    void OnMaterialize() override;
    void OnVanish() override;
    bool OnKeyDown(unsigned long u32Key) override;
    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;

    // Text typed on the on-screen keyboard: "Done" hides it; "Back", "Enter", "Tab"
    // and "Esc" send BackSpace, Return, Tab and Escape; anything else sends its first
    // character's keysym.
    virtual void OnNewText(CascadeString str);
    // Once connected: sets up the scaler and its memory, shows the picture scaled to fit and
    // centred, and starts the communication thread. On failure it says so and ends the
    // application with status 1.
    virtual void setupVncWindow();

    void setTimeSource(TimeSource timeSource) { m_timeSource = std::move(timeSource); }

private:
    virtual void handleRemoteButton(unsigned long button);
    virtual void sendKey(unsigned long key, unsigned long keyModifier);
    virtual void moveMouse(int iXDelta, int iYDelta);
    virtual void sendMouseButtonClick(int mouseButton);
    virtual void promptForServer();
    virtual void hideKeyboard();
    virtual void nextKeymap();
    virtual void setKeymap(std::string strKeymapName);

    void showKeyboard();
    void buildKeymaps();
    void computeInitialGeometry();
    // Undoes the scaler set-up: closes the scaler and frees its memory.
    void releaseScaler();
    void startCommThread();
    // The orderly stop of a running thread: stop flag, connection shut down, thread joined.
    // Does nothing once the thread is joined, or when none was started.
    void stopCommThread();

    ScalerColorFormat m_colorFormat = kColorFormatRGB565;
    unsigned char* m_pScalerVRAM = nullptr;
    std::atomic<bool> m_bStopThread { false };
    bool bKeyboardVisible = false;
    bool bKeyboardInitialized = false;
    std::unique_ptr<KeyboardWindow> m_pKeyboard;
    VideoScaler m_scaler;
    uint32_t m_nScalerBytesPerPixel = 0;
    CascadeRect m_scalerOutputRect;
    uint32_t m_nScalerRowBytes = 0;
    VncPrefs prefs;
    uint32_t u32MouseX = 0;
    uint32_t u32MouseY = 0;
    uint32_t u32MouseVelocity = 1;
    TimeSource m_timeSource;
    timeval timeLastMouseMove {};
    uint32_t u32RepeatThreshold = 500;
    uint32_t u32MouseVelocityMax = 48;
    const Keymap* pmapRemoteActions = nullptr;
    KeymapDirectory mapKeymaps;
    KeymapDirectory::const_iterator iterKeymaps;
    args_t m_commArgs {};
    std::thread threadVncComm;
};
