// The password of a run without a terminal, asked on the TV for the connecting thread, and
// remembered only once the server has taken it.
#include "CascadePrintable.h"
#include "PasswordDialog.h"
#include "TrevaloApp.h"
#include "TrevaloWindow.h"
#include "password_request.h"
#include "sockets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool TrevaloWindow::askPasswordOnTv(const char* server, char* buf, size_t size)
{
    auto* app = static_cast<TrevaloApp*>(CascadeApp::s_pTheApp);
    std::printf(
        "No terminal: asking for the password of %s on the TV\n", CascadePrintable(server).c_str());
    fflush(stdout);
    const std::optional<PasswordAnswer> answer
        = app->pPasswordDialog->Request(server, PasswordRequestGivenUp);
    if (!answer) {
        const bool bBack = !app->IsTerminating() && !PasswordRequestGivenUp();
        // Given up on purpose either way: the attempt ends quietly, with no failure to tell.
        AbortConnection();
        if (bBack)
            app->Post([this] { cancelConnecting(); });
        return false;
    }
    const size_t length = std::min(answer->password.size(), size - 1);
    std::memcpy(buf, answer->password.data(), length);
    buf[length] = '\0';
    if (answer->remember)
        m_toRemember = PasswordToRemember { server, *answer };
    return true;
}

void TrevaloWindow::rememberAcceptedPassword()
{
    if (!m_toRemember)
        return;
    if (!rememberPassword(m_toRemember->server, m_toRemember->answer.password.c_str()))
        std::fprintf(stderr, "Could not store the password for %s\n",
            CascadePrintable(m_toRemember->server).c_str());
    m_toRemember.reset();
}
