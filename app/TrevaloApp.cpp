#include "TrevaloApp.h"

#include "LoginDialog.h"
#include "PasswordDialog.h"
#include "ServerSelection.h"
#include "TrustDialog.h"
#include "VncPrefs.h"
#include "args.h"
#include "deskfeed.h"
#include "password_request.h"

TrevaloApp::TrevaloApp() = default;

TrevaloApp::~TrevaloApp()
{
    // The windows have vanished and stopped the engine: no attempt can ask any more.
    SetPasswordRequest(nullptr);
    setCertificateQuestion(nullptr);
    setLoginQuestion(nullptr);
}

void TrevaloApp::OnAppInit()
{
    pServerSelection = std::make_unique<ServerSelection>(&m_window, &m_window);
    pServerSelection->Setup();
    pPasswordDialog = std::make_unique<PasswordDialog>();
    // Before the window's first attempt: a run without a terminal asks on the TV.
    SetPasswordRequest([this](const char* server, char* buf, size_t size) {
        return m_window.askPasswordOnTv(server, buf, size);
    });
    pTrustDialog = std::make_unique<TrustDialog>();
    setCertificateQuestion(askWhetherToTrust);
    pLoginDialog = std::make_unique<LoginDialog>();
    setLoginQuestion(askLoginOnTheTv);
    // A quit signal ends the loop, even while the picker is up; the windows then vanish, which
    // stops the engine in order.
    deskfeed_catch_quit_signals();
    WatchQuitFlag(&quit_requested);
    m_window.Materialize(kAppNormal);
}
