#include "plain_login.h"

#include "passwordprompt.h"
#include "session_state.h"

#include <cstring>
#include <string>

PlainLogin::~PlainLogin()
{
    explicit_bzero(user, sizeof user);
    explicit_bzero(password, sizeof password);
}

bool askLoginOnTerminal(PlainLogin& login)
{
    return (login.user[0] || readLineFromTerminal("User name: ", login.user, sizeof login.user))
        && readPasswordFromTerminal("Password: ", login.password, sizeof login.password);
}

SetupResult obtainPlainLogin(SessionState& s, PlainLogin& login)
{
    const std::string& stored = s.target.pszServer;
    const int found = stored.empty() ? 0 : s.delegate.storedLogin(stored, login);
    if (found == 2)
        return SetupResult::done();
    if (found == 0)
        login.user[0] = '\0';
    const std::string server = stored.empty() ? "the VNC server" : stored;
    if (s.delegate.askLogin(server, login, s.stop()) && login.user[0])
        return SetupResult::done();
    s.report.say("Reading the user name and password failed\n");
    return SetupResult::failed(ConnectFailure::NoPassword,
        "It asks for a user name and password inside TLS. Store them with: trevalo-servers add "
            + server + " --user NAME");
}
