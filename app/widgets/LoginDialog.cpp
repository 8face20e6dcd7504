#include "LoginDialog.h"

#include "secret_text.h"

namespace {

constexpr const char* kHint = "Done goes on. Back erases, and cancels when empty.";

std::string hintOr(const std::string& message)
{
    return message.empty() ? kHint : message;
}

} // namespace

LoginAnswer::~LoginAnswer()
{
    wipeSecretText(user);
    wipeSecretText(password);
}

LoginDialog::LoginDialog()
    : m_userDialog(false, false, passwordLookupBufferSize - 1)
    , m_passwordDialog(true, false, passwordLookupBufferSize - 1)
{
}

LoginDialog::~LoginDialog() = default;

std::optional<LoginAnswer> LoginDialog::Request(const std::string& server,
    const std::string& knownUser, const WaitCancellation& cancel, const std::string& message)
{
    return m_request.Ask(
        [this, server, knownUser, message](uint64_t request) {
            if (!m_request.Waits(request))
                return;
            m_shownRequest = request;
            if (knownUser.empty())
                askUser(request, server, message);
            else
                askPassword(request, server, knownUser, message);
        },
        cancel, [this](uint64_t request) { closeFor(request); });
}

void LoginDialog::closeFor(uint64_t request)
{
    if (m_shownRequest != request)
        return;
    for (EntryDialog* dialog : { &m_userDialog, &m_passwordDialog }) {
        if (dialog->IsShown())
            dialog->Close();
    }
}

void LoginDialog::askUser(uint64_t request, const std::string& server, const std::string& message)
{
    m_userDialog.Open(
        "User name for " + server, hintOr(message),
        [this, request, server, message](const std::string& line, bool) {
            if (line.empty()) {
                m_userDialog.SetMessage("Type the user name, then Done");
                return;
            }
            const std::string user = line;
            m_userDialog.Close();
            askPassword(request, server, user, message);
        },
        [this, request] {
            m_userDialog.Close();
            m_request.Give(request, std::nullopt);
        });
}

void LoginDialog::askPassword(uint64_t request, const std::string& server, const std::string& user,
    const std::string& message)
{
    m_passwordDialog.Open(
        "Password for " + user + " at " + server, hintOr(message),
        [this, request, user](const std::string& line, bool) {
            LoginAnswer given;
            given.user = user;
            given.password = line;
            m_passwordDialog.Close();
            m_request.Give(request, given);
        },
        [this, request] {
            m_passwordDialog.Close();
            m_request.Give(request, std::nullopt);
        });
}
