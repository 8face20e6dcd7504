#include "LoginDialog.h"

#include "secret_text.h"

namespace {

constexpr const char* kHint = "Done goes on, Back cancels";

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

std::optional<LoginAnswer> LoginDialog::Request(
    const std::string& server, const std::string& knownUser, const WaitCancellation& cancel)
{
    return m_request.Ask(
        [this, server, knownUser](uint64_t request) {
            if (!m_request.Waits(request))
                return;
            m_shownRequest = request;
            if (knownUser.empty())
                askUser(request, server);
            else
                askPassword(request, server, knownUser);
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

void LoginDialog::askUser(uint64_t request, const std::string& server)
{
    m_userDialog.Open(
        "User name for " + server, kHint,
        [this, request, server](const std::string& line, bool) {
            if (line.empty()) {
                m_userDialog.SetMessage("Type the user name, then Done");
                return;
            }
            const std::string user = line;
            m_userDialog.Close();
            askPassword(request, server, user);
        },
        [this, request] {
            m_userDialog.Close();
            m_request.Give(request, std::nullopt);
        });
}

void LoginDialog::askPassword(uint64_t request, const std::string& server, const std::string& user)
{
    m_passwordDialog.Open(
        "Password for " + user + " at " + server, kHint,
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
