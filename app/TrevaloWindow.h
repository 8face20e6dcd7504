// The main window: covers the screen, owns the video scaler that shows the remote desktop, the
// keymaps, the on-screen keyboard, the notices and the engine's thread, and turns remote keys
// into RFB key and pointer events. One per process, built with the application object; every
// operation runs on the framework thread.
//
// Connecting runs off the framework thread (ConnectionDriver) while a notice says so; Back
// cancels it. A failure shows a notice, and dismissing it brings the picker back. A connection
// lost after the desktop was shown is tried again with growing waits (1, 2, 4 ... 30 s), unless
// the viewer's setting reconnect=false asks for the old end with status 1.
//
// Stopping: when the window vanishes (the run loop ends through Exit, a closed window or a quit
// signal) it stops the engine, joins its thread and only then releases the scaler memory, so
// nothing frees the memory while the thread can write it.
#pragma once

#include "Cascade.h"
#include "ConnectionDriver.h"
#include "Keymaps.h"
#include "LocalPointer.h"
#include "NoticeWindow.h"
#include "PasswordDialog.h"
#include "VncPrefs.h"
#include "connect_outcome.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/time.h>

class KeyboardWindow;

// The command line, stored by main before the run loop starts.
extern int g_ciArgs;
extern char** g_ppszArgs;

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

    // Connects to the current target (hostname, port, pszServer) off the framework thread,
    // with the connecting notice up. The picker calls it after Select.
    void connectToTarget();
    // The picker went away without a server: with no desktop up, a notice says so.
    void pickerClosed();

    // The engine's password request of a run without a terminal: asks on the TV and waits.
    // Back cancels the attempt and opens the picker; a quit signal or a cancel gives up. A
    // password to remember is kept for the attempt and stored once the server has accepted
    // it. The connecting thread only (TrevaloWindowPassword.cpp).
    bool askPasswordOnTv(const char* server, char* buf, size_t size);

    // True while a connection attempt runs.
    bool IsConnecting() const { return m_driver.IsConnecting(); }

    // The notices, for tests to read what the TV shows.
    const NoticeWindow& notice() const { return m_notice; }
    const NoticeWindow& cue() const { return m_cue; }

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
    // Sizes the open scaler's source, allocates and clears its memory, fits and centres the
    // picture and shows it; false when a step fails.
    bool showSource(const CascadeDims& source);
    // The scaler cannot show source: undoes the set-up, says so (with the size when no scaler
    // takes it); a notice when the desktop is too large, else the application ends.
    void failVideo(const CascadeDims& source);
    // The engine's resize hook, on the communication thread: has takeNewSize run on the
    // framework thread while it waits.
    static bool takeNewSizeFromCommThread(unsigned width, unsigned height);
    // The engine's cursor hook, on the communication thread: posts the shape to the pointer.
    static void takeCursorShapeFromCommThread(const CursorShape& shape);
    // Where the picture is now, for the pointer drawn over it.
    void placeLocalPointer(const CascadeDims& source);
    // The desktop changed size: the scaler set up again for it, the pointer kept inside it.
    // On failure the thread is told to stop and the application ends.
    bool takeNewSize(const CascadeDims& source);
    // Undoes the scaler set-up: closes the scaler and frees its memory.
    void releaseScaler();
    // The connect flow (TrevaloWindowConnect.cpp).
    void onConnectOutcome(const ConnectOutcome& outcome);
    void onConnectionLost();
    // A failure notice; dismissing it brings the picker back on the failed server.
    void showFailure(const NoticeWindow::Content& content);
    // The desktop is larger than the scaler takes: the connection goes, a notice says why.
    void showTooLarge(const CascadeDims& source);
    void cancelConnecting();
    // Starts an attempt on the current target unless one runs.
    void startAttempt();
    // After a connection: stores the password the user asked to remember, if any.
    void rememberAcceptedPassword();
    void showReconnecting();
    void scheduleReconnect();
    void reconnectNow();
    // Stops reconnecting (or a desktop that cannot be shown) and opens the picker.
    void giveUpAndPick();
    void showKeymapCue();

    ScalerColorFormat m_colorFormat = kColorFormatRGB565;
    unsigned char* m_pScalerVRAM = nullptr;
    bool bKeyboardVisible = false;
    bool bKeyboardInitialized = false;
    std::unique_ptr<KeyboardWindow> m_pKeyboard;
    LocalPointer m_localPointer;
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
    ConnectionDriver m_driver;
    NoticeWindow m_notice;
    NoticeWindow m_cue;
    bool m_bDesktopShown = false; // the scaler shows a desktop
    bool m_bReconnecting = false;
    unsigned m_reconnectTries = 0;
    // Changes whenever reconnecting is stopped or cut short, so a timed try of before does nothing.
    uint64_t m_reconnectGeneration = 0;
    // The password the user typed with Remember on, for the server named: written by the
    // attempt's thread, read here only after its outcome came (the thread has been joined).
    struct PasswordToRemember {
        std::string server;
        PasswordAnswer answer;
    };
    std::optional<PasswordToRemember> m_toRemember;
};
