#include "PasswordDialog.h"

#include "ServerStore.h"
#include "vncauth.h"

#include <chrono>
#include <cstring>

namespace {

// How often a waiting request looks whether the application is ending.
constexpr std::chrono::milliseconds kQuitCheckInterval(50);

} // namespace

PasswordAnswer::~PasswordAnswer()
{
    explicit_bzero(password.data(), password.size());
}

PasswordDialog::PasswordDialog()
    : m_dialog(true, true, vncPasswdLength)
    , m_frameworkThread(std::this_thread::get_id())
{
}

PasswordDialog::~PasswordDialog() = default;

std::optional<PasswordAnswer> PasswordDialog::Request(
    const std::string& server, const std::function<bool()>& givenUp)
{
    CascadeApp* app = CascadeApp::s_pTheApp;
    if (!app || std::this_thread::get_id() == m_frameworkThread)
        return std::nullopt;
    std::unique_lock lock(m_lock);
    if (m_request != 0)
        return std::nullopt;
    const uint64_t request = ++m_lastRequest;
    m_request = request;
    m_bAnswered = false;
    app->Post([this, request, server] { open(request, server); });
    while (!m_bAnswered && !app->IsTerminating() && !(givenUp && givenUp()))
        m_answered.wait_for(lock, kQuitCheckInterval);
    m_request = 0;
    if (!m_bAnswered)
        app->Post([this, request] { closeFor(request); });
    std::optional<PasswordAnswer> result;
    if (m_bAnswered)
        result = m_answer;
    m_answer.reset();
    return result;
}

void PasswordDialog::open(uint64_t request, const std::string& server)
{
    {
        const std::lock_guard lock(m_lock);
        if (m_request != request)
            return; // given up before the dialog could show
    }
    m_shownRequest = request;
    m_dialog.Open(
        "Password for " + server, "Done connects, Back cancels",
        [this, request](const std::string& line, bool remember) {
            PasswordAnswer given;
            given.password = line;
            given.remember = remember;
            m_dialog.Close();
            answer(request, given);
        },
        [this, request] {
            m_dialog.Close();
            answer(request, std::nullopt);
        });
}

void PasswordDialog::answer(uint64_t request, const std::optional<PasswordAnswer>& given)
{
    const std::lock_guard lock(m_lock);
    if (m_request != request)
        return;
    m_answer = given;
    m_bAnswered = true;
    m_answered.notify_all();
}

void PasswordDialog::closeFor(uint64_t request)
{
    if (m_shownRequest == request && m_dialog.IsShown())
        m_dialog.Close();
}

bool rememberPassword(const std::string& server, const char* password)
{
    ServerStore store;
    return store.savePassword(storedServerName(server.c_str()), password);
}
