// Trust on first use for a server certificate that does not check against the system's CA
// store (the self-signed certificate servers ship by default): its SHA-256 fingerprint is
// remembered per server in the settings store, and a later, different one is refused.
#pragma once

#include "fingerprintlookup.h"

#include <string>

enum class CertificateAnswer { Refuse, TrustOnce, TrustAlways };

// Asks "Trust this server?" about a certificate with no fingerprint stored yet. server is the
// server as the user knows it (host:display), fingerprint "SHA256:..." and problem why the
// certificate does not check. Called on the connecting thread, which waits for the answer.
using CertificateQuestion
    = CertificateAnswer (*)(const char* server, const char* fingerprint, const char* problem);
// The application sets its own question (the TV's) before connecting; null puts back the
// default, askOnTerminal.
void setCertificateQuestion(CertificateQuestion question);
// Asks on the controlling terminal; Refuse when there is none. TrustAlways for "y".
CertificateAnswer askOnTerminal(const char* server, const char* fingerprint, const char* problem);

// Whether the connection may go on with a certificate that did not check: its fingerprint is
// the stored one, or the question trusts it (TrustAlways stores it). A refusal is reported,
// naming both fingerprints when the stored one differs. pszServer may be null (nothing stored).
bool trustUncheckedCertificate(
    const char* pszServer, const std::string& fingerprint, const std::string& problem);
