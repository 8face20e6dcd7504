#include "TrevaloApp.h"

#include "PasswordDialog.h"
#include "ServerSelection.h"
#include "deskfeed.h"

TrevaloApp::TrevaloApp() = default;

TrevaloApp::~TrevaloApp() = default;

void TrevaloApp::OnAppInit()
{
    pServerSelection = std::make_unique<ServerSelection>(&m_window, &m_window);
    pServerSelection->Setup();
    pPasswordDialog = std::make_unique<PasswordDialog>();
    // A quit signal ends the loop, even while the picker is up; the windows then vanish, which
    // stops the engine in order.
    deskfeed_catch_quit_signals();
    WatchQuitFlag(&quit_requested);
    m_window.Materialize(kAppNormal);
}
