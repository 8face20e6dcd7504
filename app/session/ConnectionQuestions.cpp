// The session's questions, asked on the TV for the session's thread, and the password the user
// asked to remember, stored only once the server has taken it.
#include "CascadePrintable.h"
#include "ConnectNotices.h"
#include "ConnectionController.h"
#include "output_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies text into a buffer of size bytes, zero-terminated.
void copyInto(char* buf, size_t size, const std::string& text)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(buf, text.data(), length);
    buf[length] = '\0';
}

} // namespace

bool ConnectionController::storedPassword(const std::string& server, char* password)
{
    // Asked again: the stored one was refused, so the store is not read.
    if (!m_askAgainMessage.empty())
        return false;
    const bool bFound = StoredCredentials::storedPassword(server, password);
    m_bUsedStoredSecret = bFound;
    return bFound;
}

int ConnectionController::storedLogin(const std::string& server, PlainLogin& login)
{
    const int found = StoredCredentials::storedLogin(server, login);
    if (found == 2 && !m_askAgainMessage.empty()) {
        // The stored user name stays; the password is asked again.
        explicit_bzero(login.password, sizeof login.password);
        return 1;
    }
    m_bUsedStoredSecret = found == 2;
    return found;
}

bool ConnectionController::askPassword(
    const std::string& server, char* buf, size_t size, const SessionStop& stop)
{
    printOutput("Asking for the password of %s on the TV\n", CascadePrintable(server).c_str());
    // One asked again replaces the stored one unless the user says otherwise.
    const std::optional<PasswordAnswer> answer
        = m_passwordDialog.Request(server, *m_waits, m_askAgainMessage, !m_askAgainMessage.empty());
    if (!answer) {
        CascadeApp* app = CascadeApp::s_pTheApp;
        const bool bBack = !app->IsTerminating() && !stop.requested() && !m_waits->cancelled();
        // Given up on purpose either way: the attempt ends quietly, with no failure to tell.
        m_session->stop();
        if (bBack)
            app->Post([this] { cancelConnecting(); });
        return false;
    }
    copyInto(buf, size, answer->password);
    if (answer->remember)
        m_toRemember = PasswordToRemember { server, *answer };
    return true;
}

bool ConnectionController::askLogin(
    const std::string& server, PlainLogin& login, const SessionStop&)
{
    const std::optional<LoginAnswer> answer
        = m_loginDialog.Request(server, login.user, *m_waits, m_askAgainMessage);
    if (!answer)
        return false;
    copyInto(login.user, sizeof login.user, answer->user);
    copyInto(login.password, sizeof login.password, answer->password);
    return true;
}

CertificateAnswer ConnectionController::askTrust(const std::string& server,
    const std::string& fingerprint, const std::string& problem, const SessionStop&)
{
    printOutput("Asking on the TV whether to trust the certificate of %s\n",
        CascadePrintable(server).c_str());
    return m_trustDialog.Request(server, fingerprint, problem, *m_waits);
}

CertificateAnswer ConnectionController::askChangedCertificate(const std::string& server,
    const std::string& trusted, const std::string& fingerprint, const SessionStop&)
{
    printOutput("Asking on the TV whether to trust the changed certificate of %s\n",
        CascadePrintable(server).c_str());
    return m_trustDialog.RequestChange(server, trusted, fingerprint, *m_waits);
}

bool ConnectionController::storeTrustedFingerprint(
    const std::string& server, const std::string& fingerprint)
{
    const bool stored = StoredCredentials::storeTrustedFingerprint(server, fingerprint);
    m_bFingerprintNotSaved = !stored;
    return stored;
}

void ConnectionController::rememberAcceptedPassword()
{
    if (m_bFingerprintNotSaved)
        showNotSaved("The certificate of " + serverName() + ", trusted for now,", "");
    m_bFingerprintNotSaved = false;
    if (!m_toRemember)
        return;
    const std::string problem
        = rememberPassword(m_toRemember->server, m_toRemember->answer.password.c_str());
    if (!problem.empty()) {
        printError("Could not store the password for %s\n",
            CascadePrintable(m_toRemember->server).c_str());
        showNotSaved("The password for " + m_toRemember->server, problem);
    }
    m_toRemember.reset();
}

void ConnectionController::showNotSaved(const std::string& what, const std::string& problem)
{
    constexpr std::chrono::seconds kShownFor { 6 };
    m_cue.ShowCue(notSavedCue(what, problem), kShownFor);
}
