#include "TrevaloApp.h"

#include "ServerSelection.h"
#include "deskfeed.h"

TrevaloApp::TrevaloApp() = default;

TrevaloApp::~TrevaloApp() = default;

void TrevaloApp::OnAppInit()
{
    pServerSelection = std::make_unique<ServerSelection>(&m_window, &m_window);
    pServerSelection->Setup();
    // A quit signal ends the loop; the windows then vanish, which stops the engine in order.
    WatchQuitFlag(&quit_requested);
    m_window.Materialize(kAppNormal);
}
