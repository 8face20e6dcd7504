// The connection controller: owns the RfbSession of the current attempt and the thread it runs
// on, shows what connecting does (the connecting notice, a notice for every failure,
// reconnecting after a lost connection with growing waits of 1, 2, 4 ... 30 s, unless the
// viewer's setting reconnect=false asks for the old end with status 1), and answers the
// session's questions on the TV. It has no window of its own: the desktop shows in a
// DesktopView, the picker is its owner's.
//
// A stored password or login that the server refuses is asked for again on the TV, saying "The
// stored password was not accepted", with Remember on (it replaces the stored one once the
// server takes it); after three refusals in a row the notice tells of the last. A certificate
// that changed is asked about with both fingerprints ("Trust the new one" stores the new one).
// The server connected to is noted in the store, where the picker opens next time.
//
// Threads: every public function on the framework thread. The session's questions and events
// (the SessionDelegate half, ConnectionQuestions.cpp and ConnectionDesktop.cpp) come on the
// session's thread and reach the framework thread through FrameworkRequest and posts. How an
// attempt or an update loop ends comes back on the run loop after its thread has been joined,
// so the session is read here only then. Quit signals are blocked in the session's thread, so
// that they reach the run loop and never interrupt a connect or a read.
#pragma once

#include "DesktopView.h"
#include "FrameworkRequest.h"
#include "LoginDialog.h"
#include "NoticeWindow.h"
#include "PasswordDialog.h"
#include "RemoteInput.h"
#include "StoredCredentials.h"
#include "TrustDialog.h"
#include "WaitCancellation.h"
#include "session.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ConnectionController : public RemoteInput, private StoredCredentials {
public:
    // What the controller asks of its owner.
    struct Events {
        // The picker is to show, on the server named (the one that just failed, if stored),
        // or on the one after it (bPickAnother: the user asked for another server).
        std::function<void(const std::string& server, bool bPickAnother)> showPicker;
        // The picker is to have the focus again (a notice over it went).
        std::function<void()> focusPicker;
    };

    // appEnding: cancelled when the application ends, which gives up every question.
    ConnectionController(DesktopView& view, WaitCancellation& appEnding, Events events);
    // Stops whatever runs.
    ~ConnectionController() override;

    // The options and settings every attempt starts from; before the first attempt.
    void setConfig(SessionConfig config) { m_config = std::move(config); }
    // The settings that could not be used, one line each, to show on the picker once.
    void setSettingProblems(std::vector<std::string> problems)
    {
        m_settingProblems = std::move(problems);
    }
    // Started without a server: straight to the picker, with nothing failed to tell.
    void startWithoutServer();
    // Connects to target off the framework thread, with the connecting notice up; Back
    // cancels it. Does nothing while an attempt runs.
    void connectTo(const ConnectTarget& target);
    // The picker went away without a server: with no desktop up, a notice says so.
    void pickerClosed();
    // Ends whatever runs (a session, an attempt and its questions, reconnecting, a notice) and
    // opens the picker, on this server or the one after it (bPickAnother).
    void leaveSession(bool bPickAnother);
    // True while nothing runs and no notice is up: the user is at the picker.
    bool IsIdle() const
    {
        return !m_thread.joinable() && !m_view.desktopShown() && !m_bReconnecting
            && !m_notice.IsShown();
    }
    // The orderly stop: the session stopped, its thread joined, its socket closed. No failure
    // diagnostics, no report. Does nothing when nothing runs.
    void stop();
    // True while a connection attempt runs.
    bool IsConnecting() const { return m_bConnecting; }

    void sendKeyEvent(uint32_t key, bool down) override;
    void sendPointerEvent(int x, int y, int buttonMask) override;

    // The server of the last attempt.
    const ConnectTarget& target() const { return m_target; }
    // The current attempt's session, null when there is none; for tests.
    const RfbSession* session() const { return m_session.get(); }
    // What the TV shows and the dialogs that ask, for tests.
    const NoticeWindow& notice() const { return m_notice; }
    const NoticeWindow& cue() const { return m_cue; }
    PasswordDialog& passwordDialog() { return m_passwordDialog; }
    TrustDialog& trustDialog() { return m_trustDialog; }
    LoginDialog& loginDialog() { return m_loginDialog; }

private:
    // -- The session's questions and events, on the session's thread --
    bool storedPassword(const std::string& server, char* password) override;
    int storedLogin(const std::string& server, PlainLogin& login) override;
    bool askPassword(
        const std::string& server, char* buf, size_t size, const SessionStop& stop) override;
    bool askLogin(const std::string& server, PlainLogin& login, const SessionStop& stop) override;
    CertificateAnswer askTrust(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const SessionStop& stop) override;
    CertificateAnswer askChangedCertificate(const std::string& server, const std::string& trusted,
        const std::string& fingerprint, const SessionStop& stop) override;
    bool storeTrustedFingerprint(
        const std::string& server, const std::string& fingerprint) override;
    std::optional<Framebuffer> takeDesktopSize(unsigned width, unsigned height) override;
    void takeCursorShape(const CursorShape& shape) override;
    void updateDrawn(std::span<const DrawnRect> drawn) override;

    // -- The session's thread --
    // Starts body on a thread of its own, with the quit signals blocked in it.
    void launch(std::function<void()> body);
    // The thread's last act: joins it on the run loop, then hands over; a report of a thread
    // that was stopped meanwhile is dropped.
    void report(uint64_t thread, std::function<void()> handOver);
    // Starts an attempt on the current target unless one runs.
    void startAttempt();
    // After a Connected outcome: the update loop over the video memory fb.
    void startUpdates(const Framebuffer& fb);
    // Lets the session go once its thread has ended.
    void closeSession();

    // -- The connect flow (ConnectionController.cpp) --
    std::string serverName() const;
    void onConnectOutcome(const ConnectOutcome& outcome);
    // After a refused password or login: true when it is to be asked again on the TV (it was
    // the stored one, or one asked again, fewer than three times in a row), and the attempt
    // that asks has started.
    bool askAgainAfterRefusal(const ConnectOutcome& outcome);
    // After a connection: notes the server as the one last connected to.
    void rememberLastServer();
    void showConnected();
    void onConnectionLost();
    // A failure notice; dismissing it brings the picker back on the failed server.
    void showFailure(const NoticeWindow::Content& content);
    // The desktop is larger than the scaler takes: the connection goes, a notice says why.
    void showTooLarge(unsigned width, unsigned height);
    void cancelConnecting();
    void promptForServer(bool bPickAnother = false);
    // The settings mistakes found at start, on the picker once, as an unreadable file is.
    void showSettingsProblems();
    void showReconnecting();
    void scheduleReconnect();
    void reconnectNow();
    // The framework thread's half of a size change: the desktop set up again, or the session
    // told to stop and the failure shown once its thread has ended.
    std::optional<Framebuffer> resizeOnFrameworkThread(unsigned width, unsigned height);
    // After a connection: stores the password the user asked to remember, if any, and says on
    // the TV what of the user's wishes could not be kept.
    void rememberAcceptedPassword();
    void showNotSaved(const std::string& what, const std::string& problem);

    DesktopView& m_view;
    WaitCancellation& m_appEnding;
    Events m_events;
    SessionConfig m_config;
    std::vector<std::string> m_settingProblems;
    ConnectTarget m_target;
    NoticeWindow m_notice;
    NoticeWindow m_cue; // says for a while what could not be saved
    PasswordDialog m_passwordDialog;
    TrustDialog m_trustDialog;
    LoginDialog m_loginDialog;
    FrameworkRequest<std::optional<Framebuffer>> m_resize;

    // The current attempt's session and the questions' cancellation. Replaced only on the
    // framework thread, once no thread uses them.
    std::unique_ptr<RfbSession> m_session;
    std::unique_ptr<WaitCancellation> m_waits;
    std::thread m_thread;
    // Counts the threads started and stopped, so that a late report finds out it is stale.
    uint64_t m_threadNumber = 0;
    bool m_bConnecting = false;
    bool m_bReconnecting = false;
    unsigned m_reconnectTries = 0;
    // When the last try started (or the connection was lost), on the application's clock.
    std::chrono::steady_clock::time_point m_tryStarted;
    // Changes whenever reconnecting is stopped or cut short, so a timed try of before does nothing.
    uint64_t m_reconnectGeneration = 0;
    // The password the user typed with Remember on, for the server named: written by the
    // attempt's thread, read here only after its outcome came (the thread has been joined).
    struct PasswordToRemember {
        std::string server;
        PasswordAnswer answer;
    };
    std::optional<PasswordToRemember> m_toRemember;
    // Whether the attempt took the password or login from the store: written by its thread,
    // read here only after its outcome came.
    bool m_bUsedStoredSecret = false;
    // The refusals in a row of the target's password or login, and what the next question
    // says when it asks again (empty: the store is used and nothing is said). Written here
    // before an attempt starts; its thread only reads them.
    unsigned m_refusals = 0;
    std::string m_askAgainMessage;
    bool m_bSettingsToldOnce = false;
    // Written by the attempt's thread when the fingerprint the user trusted could not be
    // stored, read after its outcome came.
    bool m_bFingerprintNotSaved = false;
};
