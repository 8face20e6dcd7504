// The application object: the main window, the server picker and the connection controller,
// and how they meet. The framework's start hook builds the picker and the controller, shows the
// main window and connects to the command line's server, or opens the picker. Exit is taken
// here, before any window sees it: it ends the application wherever the user is, or in kiosk
// mode (-kiosk, or kiosk=true in the viewer's settings: a box whose viewer the user cannot
// start again) it leads back to the picker, where it asks "Turn the viewer off?". One per
// process (the program's static app; tests build their own).
//
// Where the questions are asked: on the TV's dialogs in kiosk mode and when the output is the
// console's screen; on the terminal, when there is one, only for a window on a desktop.
#pragma once

#include "Cascade.h"
#include "CommandLine.h"
#include "ConnectionController.h"
#include "NoticeWindow.h"
#include "ServerSelection.h"
#include "TrevaloWindow.h"
#include "VncPrefs.h"
#include "WaitCancellation.h"
#include "session.h"

#include <memory>

class TrevaloApp : public CascadeApp {
public:
    TrevaloApp();
    ~TrevaloApp() override;

    // The parsed command line and the arguments themselves (for the keymap); before Run.
    void setCommandLine(TrevaloArguments arguments, int argc, char** argv);

    void OnAppInit() override;
    bool OnKeyBeforeRouting(unsigned long key, bool bDown) override;
    void OnTerminate() override;

    TrevaloWindow& window() { return m_window; }
    // Created by OnAppInit; they live as long as the application.
    ServerSelection& picker() { return *m_pPicker; }
    ConnectionController& controller() { return *m_pController; }
    // Cancelled when the application ends: every question waiting on another thread gives up.
    WaitCancellation& ending() { return m_ending; }
    bool IsKiosk() const { return m_bKiosk; }
    // "Turn the viewer off?", for tests.
    const NoticeWindow& offQuestion() const { return m_offQuestion; }

private:
    void showPicker(const std::string& server, bool bPickAnother);
    // The session's settings: the command line's options and the stored settings.
    SessionConfig sessionConfig(const VncPrefs& prefs);
    // Exit in kiosk mode: back to the picker from anywhere, and the question on the picker.
    void exitInKiosk();
    void askToTurnOff();

    TrevaloArguments m_arguments;
    bool m_bKiosk = false;
    WaitCancellation m_ending;
    TrevaloWindow m_window;
    NoticeWindow m_offQuestion;
    std::unique_ptr<ServerSelection> m_pPicker;
    std::unique_ptr<ConnectionController> m_pController;
};
