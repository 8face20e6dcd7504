// The store half of a session's delegate: the passwords, Plain logins and trusted certificate
// fingerprints kept in the viewer's section of the settings store. A program's delegate derives
// from it and answers the questions and events itself. Each lookup reads the store afresh.
// Called on the session's thread; the store's file is read and written whole, under its lock.
#pragma once

#include "session.h"

class StoredCredentials : public SessionDelegate {
public:
    // The password stored for server; prints "Unable to find password for server=NAME" on
    // standard output when there is none.
    bool storedPassword(const std::string& server, char* password) override;
    int storedLogin(const std::string& server, PlainLogin& login) override;
    std::string trustedFingerprint(const std::string& server) override;
    bool storeTrustedFingerprint(
        const std::string& server, const std::string& fingerprint) override;
    // A changed certificate is refused: only a program that shows both fingerprints to the
    // user asks about it.
    CertificateAnswer askChangedCertificate(const std::string& server, const std::string& trusted,
        const std::string& fingerprint, const SessionStop& stop) override;
    bool encryptionPinned(const std::string& server) override;
    bool pinEncryption(const std::string& server) override;
};
