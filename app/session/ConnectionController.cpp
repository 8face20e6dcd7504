// The connect flow: the connecting notice, the outcome of each attempt, the failure notices that
// lead back to the picker, reconnecting after a lost connection, and the session's thread.
#include "ConnectionController.h"

#include "CascadePrintable.h"
#include "ConnectNotices.h"
#include "ServerStore.h"
#include "VncPrefs.h"
#include "output_streams.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

ConnectionController::ConnectionController(
    DesktopView& view, WaitCancellation& appEnding, Events events)
    : m_view(view)
    , m_appEnding(appEnding)
    , m_events(std::move(events))
{
}

ConnectionController::~ConnectionController()
{
    stop();
}

std::string ConnectionController::serverName() const
{
    return m_target.pszServer.empty() ? m_target.hostname : m_target.pszServer;
}

void ConnectionController::startWithoutServer()
{
    printOutput("Couldn't connect, asking for user input\n");
    promptForServer();
}

void ConnectionController::connectTo(const ConnectTarget& target)
{
    if (m_thread.joinable())
        return;
    m_target = target;
    m_bReconnecting = false;
    m_refusals = 0;
    m_askAgainMessage.clear();
    ++m_reconnectGeneration;
    m_notice.Show(connectingNotice(serverName()), { kRemoteBack },
        [this](unsigned long) { cancelConnecting(); });
    startAttempt();
}

void ConnectionController::cancelConnecting()
{
    stop();
    m_notice.Hide();
    promptForServer();
}

void ConnectionController::startAttempt()
{
    if (m_thread.joinable())
        return;
    m_toRemember.reset();
    m_bUsedStoredSecret = false;
    m_bConnecting = true;
    m_tryStarted = CascadeApp::s_pTheApp->Now();
    SessionConfig config = m_config;
    config.takesSizeChanges = true;
    config.takesCursorShapes = true;
    // A password asked again says why on the TV's dialog.
    if (!m_askAgainMessage.empty())
        config.terminalPrompts = false;
    m_waits = std::make_unique<WaitCancellation>(m_appEnding);
    SessionDelegate& delegate = *this;
    m_session = std::make_unique<RfbSession>(std::move(config), m_target, delegate);
    launch([this, thread = m_threadNumber + 1] {
        const ConnectOutcome outcome = m_session->connect();
        if (outcome.failure == ConnectFailure::Cancelled)
            return;
        report(thread, [this, outcome] {
            m_bConnecting = false;
            onConnectOutcome(outcome);
        });
    });
}

void ConnectionController::startUpdates(const Framebuffer& fb)
{
    launch([this, fb, thread = m_threadNumber + 1] {
        if (m_session->run(fb) == kCommLost)
            report(thread, [this] {
                closeSession();
                onConnectionLost();
            });
    });
}

void ConnectionController::stop()
{
    if (!m_thread.joinable()) {
        closeSession();
        return;
    }
    ++m_threadNumber;
    m_bConnecting = false;
    m_session->stop();
    m_waits->cancel();
    m_thread.join();
    closeSession();
}

void ConnectionController::closeSession()
{
    if (m_session)
        m_session->close();
    m_session.reset();
    m_waits.reset();
}

void ConnectionController::launch(std::function<void()> body)
{
    sigset_t quit;
    sigemptyset(&quit);
    for (int sig : kQuitSignals)
        sigaddset(&quit, sig);
    sigset_t previous;
    // A new thread inherits the mask: block, start, unblock here again.
    pthread_sigmask(SIG_BLOCK, &quit, &previous);
    ++m_threadNumber;
    m_thread = std::thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ConnectionController::report(uint64_t thread, std::function<void()> handOver)
{
    CascadeApp::s_pTheApp->Post([this, thread, handOver = std::move(handOver)] {
        if (thread != m_threadNumber || !m_thread.joinable())
            return;
        m_thread.join();
        handOver();
    });
}

void ConnectionController::sendKeyEvent(uint32_t key, bool down)
{
    if (m_session)
        m_session->SendKeyEvent(key, down);
}

void ConnectionController::sendPointerEvent(int x, int y, int buttonMask)
{
    if (m_session)
        m_session->SendPointerEvent(x, y, buttonMask);
}

void ConnectionController::onConnectOutcome(const ConnectOutcome& outcome)
{
    if (outcome.failure == ConnectFailure::None) {
        printOutput("Connected, showing the window\n");
        rememberAcceptedPassword();
        rememberLastServer();
        m_refusals = 0;
        m_askAgainMessage.clear();
        m_bReconnecting = false;
        m_notice.Hide();
        showConnected();
        return;
    }
    closeSession();
    m_toRemember.reset();
    m_bFingerprintNotSaved = false;
    if (outcome.failure == ConnectFailure::WrongPassword && askAgainAfterRefusal(outcome))
        return;
    m_refusals = 0;
    m_askAgainMessage.clear();
    if (m_bReconnecting && worthRetrying(outcome.failure)) {
        scheduleReconnect();
        return;
    }
    if (!m_bReconnecting)
        printOutput("Couldn't connect, asking for user input\n");
    m_bReconnecting = false;
    showFailure(failureNotice(outcome, serverName()));
}

bool ConnectionController::askAgainAfterRefusal(const ConnectOutcome& outcome)
{
    constexpr unsigned kMaxRefusals = 3;
    if (!m_bUsedStoredSecret && m_askAgainMessage.empty())
        return false; // typed once and refused: the notice says so
    if (++m_refusals >= kMaxRefusals)
        return false;
    printOutput("Asking again for the password of %s: %s\n", CascadePrintable(serverName()).c_str(),
        CascadePrintable(outcome.reason).c_str());
    m_askAgainMessage = m_bUsedStoredSecret ? "The stored password was not accepted"
                                            : "The password was not accepted";
    startAttempt();
    return true;
}

void ConnectionController::rememberLastServer()
{
    const std::string& server = m_target.pszServer;
    if (server.empty() || VncPrefs().lastServer().str() == server)
        return;
    ServerStore store;
    if (!store.rememberLastServer(storedServerName(server)))
        printError("Could not note %s as the server last connected to: %s\n",
            CascadePrintable(server).c_str(), CascadePrintable(store.problem()).c_str());
}

void ConnectionController::showConnected()
{
    // A server that came back may have another size: the scaler is set up anew.
    m_view.releaseDesktop();
    const unsigned width = m_session->getWidth();
    const unsigned height = m_session->getHeight();
    Framebuffer fb;
    switch (m_view.showDesktop(width, height, fb)) {
    case DesktopView::ShowResult::Shown:
        startUpdates(fb);
        break;
    case DesktopView::ShowResult::TooLarge:
        showTooLarge(width, height);
        break;
    case DesktopView::ShowResult::Failed:
        // The session stays until the application has ended, as the connection did.
        CascadeApp::s_pTheApp->Terminate(1);
        break;
    }
}

void ConnectionController::showFailure(const NoticeWindow::Content& content)
{
    m_notice.Show(content, { kRemoteSelect, kRemoteBack }, [this](unsigned long) {
        m_notice.Hide();
        promptForServer();
    });
}

void ConnectionController::showTooLarge(unsigned width, unsigned height)
{
    // The set-up stands, but nothing can show it: let the connection go.
    closeSession();
    showFailure(tooLargeNotice(serverName(), width, height, VideoScaler::kMaxSourceSide));
}

void ConnectionController::onConnectionLost()
{
    if (!VncPrefs().reconnectEnabled()) {
        printError("%s", "Connection to server lost\n");
        CascadeApp::s_pTheApp->Terminate(1);
        return;
    }
    m_view.connectionLost();
    m_bReconnecting = true;
    m_reconnectTries = 0;
    m_tryStarted = CascadeApp::s_pTheApp->Now();
    showReconnecting();
    scheduleReconnect();
}

void ConnectionController::showReconnecting()
{
    m_notice.Show(reconnectingNotice(serverName()), { kRemoteSelect, kRemoteBack },
        [this](unsigned long key) {
            if (key == kRemoteSelect)
                reconnectNow();
            else
                leaveSession(false);
        });
}

void ConnectionController::scheduleReconnect()
{
    const uint64_t generation = ++m_reconnectGeneration;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        CascadeApp::s_pTheApp->Now() - m_tryStarted);
    const std::chrono::milliseconds wait = reconnectDelay(m_reconnectTries++, elapsed);
    printOutput("Reconnecting in %lld s\n", static_cast<long long>((wait.count() + 999) / 1000));
    CascadeApp::s_pTheApp->PostAfter(wait, [this, generation] {
        if (generation == m_reconnectGeneration && m_bReconnecting)
            startAttempt();
    });
}

void ConnectionController::reconnectNow()
{
    if (m_thread.joinable())
        return; // a try is under way
    ++m_reconnectGeneration;
    startAttempt();
}

void ConnectionController::leaveSession(bool bPickAnother)
{
    m_bReconnecting = false;
    ++m_reconnectGeneration;
    stop();
    // Only now: the attempt's thread reads them until it has been joined.
    m_refusals = 0;
    m_askAgainMessage.clear();
    m_view.releaseDesktop();
    m_notice.Hide();
    promptForServer(bPickAnother);
}

void ConnectionController::promptForServer(bool bPickAnother)
{
    m_events.showPicker(serverName(), bPickAnother);
    const std::string problem = VncPrefs::storeProblem();
    if (!problem.empty()) {
        m_notice.Show(
            settingsNotice(problem), { kRemoteSelect, kRemoteBack }, [this](unsigned long) {
                m_notice.Hide();
                m_events.focusPicker();
            });
        return;
    }
    showSettingsProblems();
}

void ConnectionController::showSettingsProblems()
{
    if (m_settingProblems.empty() || m_bSettingsToldOnce)
        return;
    m_bSettingsToldOnce = true;
    m_notice.Show(settingMistakesNotice(m_settingProblems), { kRemoteSelect, kRemoteBack },
        [this](unsigned long) {
            m_notice.Hide();
            m_events.focusPicker();
        });
}

void ConnectionController::pickerClosed()
{
    if (m_view.desktopShown())
        return;
    showFailure(noServerNotice());
}
