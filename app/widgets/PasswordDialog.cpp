#include "PasswordDialog.h"

#include "ServerStore.h"
#include "secret_text.h"
#include "vncauth.h"

PasswordAnswer::~PasswordAnswer()
{
    wipeSecretText(password);
}

PasswordDialog::PasswordDialog()
    : m_dialog(true, true, vncPasswdLength)
{
}

PasswordDialog::~PasswordDialog() = default;

std::optional<PasswordAnswer> PasswordDialog::Request(const std::string& server,
    const WaitCancellation& cancel, const std::string& message, bool remember)
{
    return m_request.Ask([this, server, message, remember](
                             uint64_t request) { open(request, server, message, remember); },
        cancel, [this](uint64_t request) { closeFor(request); });
}

void PasswordDialog::open(
    uint64_t request, const std::string& server, const std::string& message, bool remember)
{
    if (!m_request.Waits(request))
        return; // given up before the dialog could show
    m_shownRequest = request;
    m_dialog.Open(
        "Password for " + server,
        message.empty() ? "Done connects. Back erases, and cancels when empty." : message,
        [this, request](const std::string& line, bool remember) {
            PasswordAnswer given;
            given.password = line;
            given.remember = remember;
            m_dialog.Close();
            m_request.Give(request, given);
        },
        [this, request] {
            m_dialog.Close();
            m_request.Give(request, std::nullopt);
        });
    m_dialog.SetRemember(remember);
}

void PasswordDialog::closeFor(uint64_t request)
{
    if (m_shownRequest == request && m_dialog.IsShown())
        m_dialog.Close();
}

std::string rememberPassword(const std::string& server, const char* password)
{
    ServerStore store;
    if (store.savePassword(storedServerName(server.c_str()), password))
        return {};
    return store.problem();
}
