#include "TrevaloApp.h"

TrevaloApp::TrevaloApp() = default;

TrevaloApp::~TrevaloApp()
{
    // The controller's thread goes before the window it shows the desktop in.
    m_pController.reset();
}

void TrevaloApp::setCommandLine(TrevaloArguments arguments, int argc, char** argv)
{
    m_arguments = std::move(arguments);
    m_window.setCommandLine(argc, argv);
}

SessionConfig TrevaloApp::sessionConfig(const VncPrefs& prefs)
{
    SessionConfig config = m_arguments.viewer.config;
    config.applyProtocolSetting(prefs.getViewerSetting("protocol").GetCString());
    config.applySecuritySetting(prefs.getViewerSetting("security").GetCString());
    config.applyZrleSetting(prefs.getViewerSetting("zrle").GetCString());
    config.applyTightSetting(prefs.getViewerSetting("tight").GetCString());
    config.applyQualitySetting(prefs.getViewerSetting("quality").GetCString());
    // Where the TV is the screen, the user is at the TV, not at a terminal.
    config.terminalPrompts = !m_bKiosk && !ShowsOnConsole();
    return config;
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
            .showPicker = [this](const std::string& server,
                              bool bPickAnother) { showPicker(server, bPickAnother); },
            .focusPicker = [this] { m_pPicker->SetFocus(true); },
        });
    const VncPrefs prefs;
    m_bKiosk = m_arguments.bKiosk || prefs.kioskEnabled();
    m_pController->setConfig(sessionConfig(prefs));
    std::vector<std::string> problems = PlatformSettingProblems();
    for (std::string& problem : prefs.settingProblems())
        problems.push_back(std::move(problem));
    m_pController->setSettingProblems(std::move(problems));
    m_window.setInput(m_pController.get());
    m_window.setLeaveHandler(
        [this](bool bPickAnother) { m_pController->leaveSession(bPickAnother); });
    // The session stops, and its thread is joined, before the window lets its memory go.
    m_window.setVanishHandler([this] { m_pController->stop(); });
    // A quit signal ends the loop, even while the picker is up; the windows then vanish, which
    // stops the session in order.
    deskfeed_catch_quit_signals();
    WatchQuitFlag(&quit_requested);
    m_window.Materialize(kAppNormal);
    if (m_arguments.viewer.serverGiven)
        m_pController->connectTo(m_arguments.viewer.target);
    else
        m_pController->startWithoutServer();
}

bool TrevaloApp::OnKeyBeforeRouting(unsigned long key, bool bDown)
{
    if (key != kRemoteExit)
        return false;
    if (!bDown)
        return true;
    if (m_bKiosk)
        exitInKiosk();
    else
        Terminate(0); // the main window's vanishing then stops the session in order
    return true;
}

void TrevaloApp::exitInKiosk()
{
    if (m_offQuestion.IsShown())
        return; // the question stands until it is answered
    if (m_pPicker->showsList() && m_pPicker->IsActiveFocus() && m_pController->IsIdle()) {
        askToTurnOff();
        return;
    }
    m_window.closeOverlays();
    m_pController->leaveSession(false);
}

void TrevaloApp::askToTurnOff()
{
    m_offQuestion.Show({ "Turn the viewer off?", "", "Select: turn it off     Back: keep it on" },
        { kRemoteSelect, kRemoteBack }, [this](unsigned long key) {
            m_offQuestion.Hide();
            if (key == kRemoteSelect)
                Terminate(0);
            else
                m_pPicker->SetFocus(true);
        });
}

void TrevaloApp::OnTerminate()
{
    m_ending.cancel();
}

void TrevaloApp::showPicker(const std::string& server, bool bPickAnother)
{
    m_pPicker->Materialize(kAppNormal);
    m_pPicker->backToList();
    m_pPicker->showServer(server);
    if (bPickAnother)
        m_pPicker->showNext();
    m_pPicker->SetFocus(true);
    CascadeWindow::RedrawScreen();
}
