// The user name and password of a Plain login asked on the TV, for a server that wants one
// inside TLS (VeNCrypt's TLSPlain and X509Plain) when none is stored. Request may be called
// from any thread but the framework's (the connecting one): it has the framework thread show
// "User name for NAME" (unless the user name is stored), then the masked "Password for USER at
// NAME", and waits for the user. Done goes on; Back, or cancel cancelled (the attempt given up,
// the application ending), gives none. A login is stored only with trevalo-servers.
//
// Built and destroyed on the framework thread, by the application, which keeps it for its
// whole run; it must outlive every Request. One request at a time.
#pragma once

#include "EntryDialog.h"
#include "FrameworkRequest.h"
#include "WaitCancellation.h"
#include "passwordlookup.h"

#include <cstdint>
#include <optional>
#include <string>

// The user's answer; both parts are wiped when it goes.
struct LoginAnswer {
    std::string user;
    std::string password;

    // Copies only: a moved-from short string keeps its characters, while every copy is wiped.
    LoginAnswer() = default;
    LoginAnswer(const LoginAnswer& other) = default;
    LoginAnswer& operator=(const LoginAnswer& other) = default;
    ~LoginAnswer();
};

class LoginDialog {
public:
    LoginDialog();
    ~LoginDialog();

    // Blocks until the user answers for server (host:display); knownUser, when not empty, is
    // the stored user name, and only the password is asked. message, when not empty, says why
    // it is asked (in place of the hint). Nothing on Back, when the application is ending or
    // ends while waiting, on the framework thread, or while another request waits.
    std::optional<LoginAnswer> Request(const std::string& server, const std::string& knownUser,
        const WaitCancellation& cancel, const std::string& message = {});

    // False on the framework thread, where a request would wait for itself.
    bool CanAskFromHere() const { return !m_request.OnFrameworkThread(); }

    // The two steps' dialogs, for tests; framework thread only.
    EntryDialog& UserStep() { return m_userDialog; }
    EntryDialog& PasswordStep() { return m_passwordDialog; }

private:
    void askUser(uint64_t request, const std::string& server, const std::string& message);
    void askPassword(uint64_t request, const std::string& server, const std::string& user,
        const std::string& message);
    // Takes down whichever step still asks for that request, which was given up.
    void closeFor(uint64_t request);

    EntryDialog m_userDialog;
    EntryDialog m_passwordDialog;
    FrameworkRequest<LoginAnswer> m_request;
    uint64_t m_shownRequest = 0; // the request the steps ask for; framework thread only
};
