// The application object: the framework's start hook builds the server picker and shows the
// main window. One per process (the program's static app; tests build their own).
#pragma once

#include "Cascade.h"
#include "TrevaloWindow.h"

#include <memory>

class LoginDialog;
class PasswordDialog;
class ServerSelection;
class TrustDialog;

class TrevaloApp : public CascadeApp {
public:
    TrevaloApp();
    ~TrevaloApp() override;

    // Builds and sets up the picker, watches the quit flag and materialises the main window.
    void OnAppInit() override;

    // Created by OnAppInit, shown only when the first connection fails; lives as long as the
    // application.
    std::unique_ptr<ServerSelection> pServerSelection;
    // Created by OnAppInit; asks for a password on the TV when the connection needs one that
    // is neither given nor stored and there is no terminal.
    std::unique_ptr<PasswordDialog> pPasswordDialog;
    // Created by OnAppInit; asks "Trust this server?" about a certificate that does not check
    // and has no fingerprint stored, when the connection runs on a thread of its own.
    std::unique_ptr<TrustDialog> pTrustDialog;
    // Created by OnAppInit; asks for a Plain login that is not stored, when the connection runs
    // on a thread of its own.
    std::unique_ptr<LoginDialog> pLoginDialog;
    TrevaloWindow m_window;
};
