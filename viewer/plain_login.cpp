#include "plain_login.h"

#include "args.h"
#include "connect_outcome.h"
#include "passwordprompt.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<LoginQuestion> question { askLoginOnTerminal };

} // namespace

PlainLogin::~PlainLogin()
{
    explicit_bzero(user, sizeof user);
    explicit_bzero(password, sizeof password);
}

void setLoginQuestion(LoginQuestion newQuestion)
{
    question.store(newQuestion ? newQuestion : askLoginOnTerminal);
}

bool askLoginOnTerminal(const char*, PlainLogin& login)
{
    return (login.user[0] || readLineFromTerminal("User name: ", login.user, sizeof login.user))
        && readPasswordFromTerminal("Password: ", login.password, sizeof login.password);
}

bool obtainPlainLogin(const char* pszServer, PlainLogin& login)
{
    const int stored = pszServer ? getPlainLogin(pszServer, login.user, login.password) : 0;
    if (stored == 2)
        return true;
    if (stored == 0)
        login.user[0] = '\0';
    const char* server = pszServer && *pszServer ? pszServer : "the VNC server";
    if (question.load()(server, login) && login.user[0])
        return true;
    fprintf(stderr, "%s: Reading the user name and password failed\n", programName);
    noteConnectFailure(ConnectFailure::NoPassword,
        "It asks for a user name and password inside TLS. Store them with: trevalo-servers add "
            + std::string(server) + " --user NAME");
    return false;
}
