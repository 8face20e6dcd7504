#include "TrevaloApp.h"

#include "LoginDialog.h"
#include "PasswordDialog.h"
#include "ServerSelection.h"
#include "TrustDialog.h"
#include "VncPrefs.h"
#include "args.h"
#include "deskfeed.h"

TrevaloApp::TrevaloApp() = default;

TrevaloApp::~TrevaloApp()
{
    setCertificateQuestion(nullptr);
    setLoginQuestion(nullptr);
}

void TrevaloApp::OnAppInit()
{
    pServerSelection = std::make_unique<ServerSelection>(&m_window, &m_window);
    pServerSelection->Setup();
    pPasswordDialog = std::make_unique<PasswordDialog>();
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
