#include "certificate_trust.h"

#include "passwordprompt.h"
#include "session_state.h"

#include <cstring>

CertificateAnswer askTrustOnTerminal(const char* programName, const std::string& server,
    const std::string& fingerprint, const std::string& problem)
{
    const Reporter report(programName);
    report.say("the certificate of %s does not check: %s\n", server.c_str(), problem.c_str());
    report.say("its fingerprint is %s\n", fingerprint.c_str());
    char answer[16] = {};
    if (!readLineFromTerminal("Trust this server? [y/N] ", answer, sizeof answer))
        return CertificateAnswer::Refuse;
    return strcmp(answer, "y") == 0 || strcmp(answer, "Y") == 0 || strcmp(answer, "yes") == 0
        ? CertificateAnswer::TrustAlways
        : CertificateAnswer::Refuse;
}

namespace {

// Goes on with a certificate the user trusted; TrustAlways stores it as the server's.
SetupResult accepted(SessionState& s, CertificateAnswer answer, const std::string& fingerprint)
{
    const std::string& stored = s.target.pszServer;
    if (answer == CertificateAnswer::TrustAlways && !stored.empty()
        && !s.delegate.storeTrustedFingerprint(stored, fingerprint))
        s.report.say("the trusted fingerprint of %s was not saved\n", stored.c_str());
    return SetupResult::done();
}

} // namespace

SetupResult trustUncheckedCertificate(
    SessionState& s, const std::string& fingerprint, const std::string& problem)
{
    const std::string& stored = s.target.pszServer;
    const std::string server = stored.empty() ? "the VNC server" : stored;
    if (const std::string trusted = stored.empty() ? "" : s.delegate.trustedFingerprint(stored);
        !trusted.empty()) {
        if (fingerprint == trusted)
            return SetupResult::done();
        const CertificateAnswer answer
            = s.delegate.askChangedCertificate(server, trusted, fingerprint, s.stop());
        if (answer != CertificateAnswer::Refuse)
            return accepted(s, answer, fingerprint);
        s.report.say("the certificate of %s has changed: trusted %s, now %s; refusing the "
                     "connection (trevalo-servers forget-certificate %s, once the change is "
                     "known to be right)\n",
            server.c_str(), trusted.c_str(), fingerprint.c_str(), server.c_str());
        return SetupResult::failed(ConnectFailure::Untrusted,
            "Its certificate has changed: trusted " + trusted + ", now " + fingerprint + ".");
    }
    const CertificateAnswer answer = s.delegate.askTrust(server, fingerprint, problem, s.stop());
    if (answer != CertificateAnswer::Refuse)
        return accepted(s, answer, fingerprint);
    s.report.say("%s's certificate is not trusted (%s), fingerprint %s\n", server.c_str(),
        problem.c_str(), fingerprint.c_str());
    return SetupResult::failed(ConnectFailure::Untrusted,
        "Its certificate is not trusted: " + problem + " Fingerprint " + fingerprint + ".");
}
