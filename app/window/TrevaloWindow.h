// The main window: covers the screen, owns the video scaler that shows the remote desktop, the
// keymaps, the on-screen keyboard, the keymap cue and the session menu, and turns remote keys
// into RFB key and pointer events for its RemoteInput. It shows what the connection controller
// asks for (DesktopView) and knows nothing of connecting: the menu's way out of the session goes
// to the owner's leave handler. One per process, built with the application object; every
// operation runs on the framework thread unless said otherwise.
//
// The Menu button, while a desktop is shown, opens the session menu: "Other server" and
// "Disconnect" end the session and lead to the picker (on another server, or on this one),
// "Keyboard" shows the on-screen keyboard and "Keymap" switches the keymap.
//
// Stopping: when the window vanishes (the run loop ends through Exit, a closed window or a quit
// signal) it runs its vanish handler, which stops the session and joins its thread, and only
// then releases the scaler memory, so nothing frees the memory while the thread can write it.
#pragma once

#include "Cascade.h"
#include "DesktopView.h"
#include "Keymaps.h"
#include "LocalPointer.h"
#include "NoticeWindow.h"
#include "RemoteInput.h"
#include "SessionMenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/time.h>

class KeyboardWindow;

// The on-screen keyboard's entry callback; pData is the TrevaloWindow.
void keyHandler(const CascadeString& str, void* pData);

class TrevaloWindow : public CascadeWindow, public DesktopView {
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

    // The command line, whose "-m" keymap the window applies when it materialises.
    void setCommandLine(int argc, char** argv);
    // Where key and pointer events go; set before anything is sent.
    void setInput(RemoteInput* input) { m_pInput = input; }
    // Runs when the window vanishes, before the scaler memory goes: the session's stop.
    void setVanishHandler(std::function<void()> onVanish) { m_onVanish = std::move(onVanish); }
    // Runs when the session menu leaves the session: bPickAnother for "Other server".
    void setLeaveHandler(std::function<void(bool bPickAnother)> onLeave)
    {
        m_onLeave = std::move(onLeave);
    }
    // Takes down what stands over the picture (the menu, the keyboard), for an owner that
    // takes the user elsewhere.
    void closeOverlays();
    void setTimeSource(TimeSource timeSource) { m_timeSource = std::move(timeSource); }

    // DesktopView
    ShowResult showDesktop(unsigned width, unsigned height, Framebuffer& fb) override;
    ShowResult resizeDesktop(unsigned width, unsigned height, Framebuffer& fb) override;
    void releaseDesktop() override;
    bool desktopShown() const override { return m_bDesktopShown; }
    void setCursorShape(const CursorShape& shape) override;
    void videoChanged(std::span<const DrawnRect> drawn) override;
    void connectionLost() override;

    // The memory the session draws into while a desktop shows, for tests.
    Framebuffer shownFramebuffer() const { return framebufferFor(m_desktop); }
    // The keymap cue and the session menu, for tests to read what the TV shows.
    const NoticeWindow& cue() const { return m_cue; }
    const SessionMenu& menu() const { return m_menu; }

private:
    virtual void handleRemoteButton(unsigned long button);
    virtual void sendKey(unsigned long key, unsigned long keyModifier);
    virtual void moveMouse(int iXDelta, int iYDelta);
    virtual void sendMouseButtonClick(int mouseButton);
    virtual void hideKeyboard();
    virtual void nextKeymap();
    virtual void setKeymap(std::string strKeymapName);

    void showKeyboard();
    // Where the pointer is on the screen, across.
    int32_t pointerOnScreenX() const;
    void buildKeymaps();
    void computeInitialGeometry();
    void sendKeyPress(uint32_t key);
    void sendPointer(int buttonMask);
    // Sizes the open scaler's source, allocates and clears its memory, fits and centres the
    // picture and shows it; false when a step fails.
    bool showSource(const CascadeDims& source);
    // The scaler cannot show source: undoes the set-up and says so (with the size when no
    // scaler takes it).
    ShowResult failVideo(const CascadeDims& source);
    // The memory the session draws into for source.
    Framebuffer framebufferFor(const CascadeDims& source) const;
    // Where the picture is now, for the pointer drawn over it.
    void placeLocalPointer(const CascadeDims& source);
    void showKeymapCue();
    void openMenu();
    void takeMenuChoice(std::optional<size_t> choice);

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
    unsigned long m_nScalerPitch = 0; // pixels from one row of the source to the next
    CascadeDims m_desktop; // the remote desktop's size as shown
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
    NoticeWindow m_cue;
    SessionMenu m_menu;
    std::function<void(bool bPickAnother)> m_onLeave;
    bool m_bDesktopShown = false; // the scaler shows a desktop
    RemoteInput* m_pInput = nullptr;
    std::function<void()> m_onVanish;
    int m_argc = 0;
    char** m_argv = nullptr;
};
