// The user name and password of a Plain login (VeNCrypt's TLSPlain and X509Plain): the stored
// login, else the delegate's question for the parts that are not stored. Never logged.
#pragma once

#include "setup_result.h"

struct SessionState;

// The stored login of the target completed by the question; a failure, reported, when there is
// no user name or no answer.
SetupResult obtainPlainLogin(SessionState& s, PlainLogin& login);
