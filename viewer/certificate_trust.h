// Trust on first use for a server certificate that does not check against the system's CA
// store (the self-signed certificate servers ship by default): its SHA-256 fingerprint is
// remembered per server through the delegate's store, and a later, different one is refused
// unless the delegate's question about the change trusts it.
#pragma once

#include "setup_result.h"

#include <string>

struct SessionState;

// Whether the connection may go on with a certificate that did not check: its fingerprint is
// the stored one, or the delegate's question (about a new certificate, or about one that
// changed) trusts it (TrustAlways stores it). A refusal is reported, naming both fingerprints
// when the stored one differs.
SetupResult trustUncheckedCertificate(
    SessionState& s, const std::string& fingerprint, const std::string& problem);
