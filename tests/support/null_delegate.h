// A session's delegate with nothing stored that answers no question and lets every event go:
// the base of a delegate of a test's own that needs nothing but the engine's public header. A
// derived one overrides what it needs. Header-only.
#pragma once

#include "session.h"

#include <optional>
#include <span>
#include <string>

class NullDelegate : public SessionDelegate {
public:
    bool storedPassword(const std::string&, char*) override { return false; }
    int storedLogin(const std::string&, PlainLogin&) override { return 0; }
    std::string trustedFingerprint(const std::string&) override { return {}; }
    bool storeTrustedFingerprint(const std::string&, const std::string&) override { return false; }
    bool encryptionPinned(const std::string&) override { return false; }
    bool pinEncryption(const std::string&) override { return false; }
    bool askPassword(const std::string&, char*, size_t, const SessionStop&) override
    {
        return false;
    }
    bool askLogin(const std::string&, PlainLogin&, const SessionStop&) override { return false; }
    CertificateAnswer askTrust(
        const std::string&, const std::string&, const std::string&, const SessionStop&) override
    {
        return CertificateAnswer::Refuse;
    }
    CertificateAnswer askChangedCertificate(
        const std::string&, const std::string&, const std::string&, const SessionStop&) override
    {
        return CertificateAnswer::Refuse;
    }
    std::optional<Framebuffer> takeDesktopSize(unsigned, unsigned) override { return {}; }
    void takeCursorShape(const CursorShape&) override { }
    void updateDrawn(std::span<const DrawnRect>) override { }
};
