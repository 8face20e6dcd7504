// The password asked on the TV, for a connection that needs one when no password is stored and
// there is no terminal to ask on. Request may be called from any thread but the framework's
// (the connecting one): it has the framework thread show a masked entry dialog, "Password for
// NAME", and waits for the user. Done gives the password and the Remember choice; Back, or the
// application ending, gives none. Showing the picker after a cancel, and storing a remembered
// password once it has been accepted (rememberPassword), are the caller's.
//
// Built and destroyed on the framework thread, by the application, which keeps it for its
// whole run; it must outlive every Request. One request at a time.
#pragma once

#include "EntryDialog.h"
#include "FrameworkRequest.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The user's answer; the password is wiped when the answer goes.
struct PasswordAnswer {
    std::string password;
    bool remember = false;

    // Copies only: a moved-from short string keeps its characters, while every copy is wiped.
    PasswordAnswer() = default;
    PasswordAnswer(const PasswordAnswer& other) = default;
    PasswordAnswer& operator=(const PasswordAnswer& other) = default;
    ~PasswordAnswer();
};

class PasswordDialog {
public:
    PasswordDialog();
    ~PasswordDialog();

    // Blocks until the user answers for server (host:display). message, when not empty, says
    // why it is asked (in place of the hint); remember is the Remember choice it starts with.
    // Nothing on Back, when cancel is cancelled (the attempt given up, the application
    // ending), which closes the dialog, when called on the framework thread, or while another
    // request waits.
    std::optional<PasswordAnswer> Request(const std::string& server, const WaitCancellation& cancel,
        const std::string& message = {}, bool remember = false);

    // The dialog, for tests; framework thread only.
    EntryDialog& Dialog() { return m_dialog; }

private:
    void open(
        uint64_t request, const std::string& server, const std::string& message, bool remember);
    // Closes the dialog when it still asks for that request, which was given up.
    void closeFor(uint64_t request);

    EntryDialog m_dialog;
    FrameworkRequest<PasswordAnswer> m_request;
    uint64_t m_shownRequest = 0; // the request the dialog asks for; framework thread only
};

// Stores password obfuscated as server's (host:display) password, as trevalo-servers does.
// Framework thread only (post it there); why it was not saved, or empty when it was.
std::string rememberPassword(const std::string& server, const char* password);
