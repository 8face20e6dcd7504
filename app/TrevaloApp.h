// The application object: the main window, the server picker and the connection controller,
// and how they meet. The framework's start hook builds the picker and the controller, shows the
// main window and connects to the command line's server, or opens the picker. Exit is taken
// here, before any window sees it, and ends the application wherever the user is. One per
// process (the program's static app; tests build their own).
#pragma once

#include "Cascade.h"
#include "ConnectionController.h"
#include "ServerSelection.h"
#include "TrevaloWindow.h"
#include "WaitCancellation.h"
#include "session.h"

#include <memory>

class TrevaloApp : public CascadeApp {
public:
    TrevaloApp();
    ~TrevaloApp() override;

    // The parsed command line and the arguments themselves (for the keymap); before Run.
    void setCommandLine(ViewerArguments arguments, int argc, char** argv);

    void OnAppInit() override;
    bool OnKeyBeforeRouting(unsigned long key, bool bDown) override;
    void OnTerminate() override;

    TrevaloWindow& window() { return m_window; }
    // Created by OnAppInit; they live as long as the application.
    ServerSelection& picker() { return *m_pPicker; }
    ConnectionController& controller() { return *m_pController; }
    // Cancelled when the application ends: every question waiting on another thread gives up.
    WaitCancellation& ending() { return m_ending; }

private:
    void showPicker(const std::string& server);

    ViewerArguments m_arguments;
    WaitCancellation m_ending;
    TrevaloWindow m_window;
    std::unique_ptr<ServerSelection> m_pPicker;
    std::unique_ptr<ConnectionController> m_pController;
};
