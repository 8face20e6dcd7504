// A self-signed certificate for tests, made with GnuTLS's certtool, as a server ships one by
// default: it never checks against the system's CA store, so the viewer trusts it on first use.
#pragma once

#include <string>

struct TestCertificate {
    std::string certificatePath; // PEM
    std::string keyPath; // PEM
    std::string fingerprint; // "SHA256:AB:CD:..." as the viewer shows it
};

// Writes a key and a certificate for ipAddress (its common name and IP address name) into dir.
// Throws std::runtime_error when certtool fails.
TestCertificate makeSelfSignedCertificate(const std::string& dir, const std::string& ipAddress);
