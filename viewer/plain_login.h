// The user name and password of a Plain login (VeNCrypt's TLSPlain and X509Plain): the stored
// login, else a question to the user for the parts that are not stored, on the terminal unless
// the application sets its own (the TV's). The login is never logged and is wiped when it goes.
#pragma once

#include "passwordlookup.h"

struct PlainLogin {
    char user[passwordLookupBufferSize] = {};
    char password[passwordLookupBufferSize] = {};
    PlainLogin() = default;
    PlainLogin(const PlainLogin&) = delete;
    PlainLogin& operator=(const PlainLogin&) = delete;
    ~PlainLogin();
};

// Asks for what login lacks: the user name when it is empty (then the password), else the
// password alone. server is the server as the user knows it. Called on the connecting thread,
// which waits for the answer; false when the user gave none.
using LoginQuestion = bool (*)(const char* server, PlainLogin& login);
// The application sets its own question before connecting; null puts back askLoginOnTerminal.
void setLoginQuestion(LoginQuestion question);
bool askLoginOnTerminal(const char* server, PlainLogin& login);

// The stored login of pszServer (host:display; may be null), completed by the question; false,
// reported, when there is no user name or no answer.
bool obtainPlainLogin(const char* pszServer, PlainLogin& login);
