// The main window's connect flow: the connecting notice, the outcome of each attempt, the
// failure notices that lead back to the picker, and reconnecting after a lost connection.
#include "ConnectNotices.h"
#include "ServerSelection.h"
#include "TrevaloApp.h"
#include "TrevaloWindow.h"
#include "VncPrefs.h"
#include "args.h"
#include "deskfeed.h"

#include <cstdio>

namespace {

constexpr std::chrono::seconds kKeymapCueTime { 2 };

// The server as the user named it (host:display), else the host alone.
std::string serverName()
{
    return pszServer ? pszServer : hostname;
}

ServerSelection& picker()
{
    return *static_cast<TrevaloApp*>(CascadeApp::s_pTheApp)->pServerSelection;
}

} // namespace

void TrevaloWindow::connectToTarget()
{
    m_bReconnecting = false;
    ++m_reconnectGeneration;
    m_notice.Show(connectingNotice(serverName()), { kRemoteBack },
        [this](unsigned long) { cancelConnecting(); });
    startAttempt();
}

void TrevaloWindow::cancelConnecting()
{
    m_driver.stop();
    m_notice.Hide();
    promptForServer();
}

void TrevaloWindow::startAttempt()
{
    if (m_driver.IsBusy())
        return;
    m_toRemember.reset();
    m_driver.connect();
}

void TrevaloWindow::onConnectOutcome(const ConnectOutcome& outcome)
{
    if (outcome.failure == ConnectFailure::None) {
        std::printf("Connected, showing the window\n");
        rememberAcceptedPassword();
        m_bReconnecting = false;
        m_notice.Hide();
        // A server that came back may have another size: the scaler is set up anew.
        releaseScaler();
        setupVncWindow();
        return;
    }
    m_toRemember.reset();
    if (m_bReconnecting && worthRetrying(outcome.failure)) {
        scheduleReconnect();
        return;
    }
    if (!m_bReconnecting)
        std::printf("Couldn't connect, asking for user input\n");
    m_bReconnecting = false;
    showFailure(failureNotice(outcome, serverName()));
}

void TrevaloWindow::showFailure(const NoticeWindow::Content& content)
{
    m_notice.Show(content, { kRemoteSelect, kRemoteBack }, [this](unsigned long) {
        m_notice.Hide();
        promptForServer();
    });
}

void TrevaloWindow::showTooLarge(const CascadeDims& source)
{
    // The set-up stands, but nothing can show it: let the connection go.
    deskfeed_close();
    showFailure(tooLargeNotice(serverName(), source.w, source.h, VideoScaler::kMaxSourceSide));
}

void TrevaloWindow::onConnectionLost()
{
    if (!prefs.reconnectEnabled()) {
        std::fputs("Connection to server lost\n", stderr);
        CascadeApp::s_pTheApp->Terminate(1);
        return;
    }
    if (bKeyboardVisible)
        hideKeyboard();
    m_bReconnecting = true;
    m_reconnectTries = 0;
    showReconnecting();
    scheduleReconnect();
}

void TrevaloWindow::showReconnecting()
{
    m_notice.Show(reconnectingNotice(serverName()), { kRemoteSelect, kRemoteBack },
        [this](unsigned long key) {
            if (key == kRemoteSelect)
                reconnectNow();
            else
                giveUpAndPick();
        });
}

void TrevaloWindow::scheduleReconnect()
{
    const uint64_t generation = ++m_reconnectGeneration;
    const std::chrono::milliseconds wait = reconnectDelay(m_reconnectTries++);
    std::printf("Reconnecting in %lld s\n", static_cast<long long>(wait.count() / 1000));
    CascadeApp::s_pTheApp->PostAfter(wait, [this, generation] {
        if (generation == m_reconnectGeneration && m_bReconnecting)
            startAttempt();
    });
}

void TrevaloWindow::reconnectNow()
{
    if (m_driver.IsBusy())
        return; // a try is under way
    ++m_reconnectGeneration;
    startAttempt();
}

void TrevaloWindow::giveUpAndPick()
{
    m_bReconnecting = false;
    ++m_reconnectGeneration;
    m_driver.stop();
    releaseScaler();
    m_notice.Hide();
    promptForServer();
}

void TrevaloWindow::promptForServer()
{
    ServerSelection& selection = picker();
    selection.Materialize(kAppNormal);
    selection.showServer(serverName());
    CascadeWindow::RedrawScreen();
    const std::string problem = VncPrefs::storeProblem();
    if (!problem.empty()) {
        m_notice.Show(settingsNotice(problem), { kRemoteSelect, kRemoteBack },
            [&selection, this](unsigned long) {
                m_notice.Hide();
                selection.SetFocus(true);
            });
    }
}

void TrevaloWindow::pickerClosed()
{
    if (m_bDesktopShown)
        return;
    showFailure(noServerNotice());
}

void TrevaloWindow::showKeymapCue()
{
    m_cue.ShowCue({ "Keymap: " + iterKeymaps->first, "", "", false }, kKeymapCueTime);
}
