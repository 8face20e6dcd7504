#include "TrevaloApp.h"

#include "VncPrefs.h"

TrevaloApp::TrevaloApp() = default;

TrevaloApp::~TrevaloApp()
{
    // The controller's thread goes before the window it shows the desktop in.
    m_pController.reset();
}

void TrevaloApp::setCommandLine(ViewerArguments arguments, int argc, char** argv)
{
    m_arguments = std::move(arguments);
    m_window.setCommandLine(argc, argv);
}

void TrevaloApp::OnAppInit()
{
    m_pPicker = std::make_unique<ServerSelection>(ServerSelection::Events {
        .serverChosen =
            [this](const ConnectTarget& target) {
                m_window.SetFocus(true);
                m_pController->connectTo(target);
            },
        .closedWithoutServer =
            [this] {
                m_window.SetFocus(true);
                m_pController->pickerClosed();
            },
    });
    m_pPicker->Setup();
    m_pController = std::make_unique<ConnectionController>(m_window, m_ending,
        ConnectionController::Events {
            .showPicker = [this](const std::string& server) { showPicker(server); },
            .focusPicker = [this] { m_pPicker->SetFocus(true); },
        });
    SessionConfig config = m_arguments.config;
    const VncPrefs prefs;
    config.applyProtocolSetting(prefs.getViewerSetting("protocol").GetCString());
    config.applySecuritySetting(prefs.getViewerSetting("security").GetCString());
    config.applyZrleSetting(prefs.getViewerSetting("zrle").GetCString());
    config.applyTightSetting(prefs.getViewerSetting("tight").GetCString());
    config.applyQualitySetting(prefs.getViewerSetting("quality").GetCString());
    m_pController->setConfig(std::move(config));
    m_window.setInput(m_pController.get());
    // The session stops, and its thread is joined, before the window lets its memory go.
    m_window.setVanishHandler([this] { m_pController->stop(); });
    // A quit signal ends the loop, even while the picker is up; the windows then vanish, which
    // stops the session in order.
    deskfeed_catch_quit_signals();
    WatchQuitFlag(&quit_requested);
    m_window.Materialize(kAppNormal);
    if (m_arguments.serverGiven)
        m_pController->connectTo(m_arguments.target);
    else
        m_pController->startWithoutServer();
}

bool TrevaloApp::OnKeyBeforeRouting(unsigned long key, bool bDown)
{
    if (key != kRemoteExit)
        return false;
    // The run loop ends; the main window's vanishing then stops the session in order.
    if (bDown)
        Terminate(0);
    return true;
}

void TrevaloApp::OnTerminate()
{
    m_ending.cancel();
}

void TrevaloApp::showPicker(const std::string& server)
{
    m_pPicker->Materialize(kAppNormal);
    m_pPicker->showServer(server);
    CascadeWindow::RedrawScreen();
}
