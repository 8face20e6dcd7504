#include "certificate_trust.h"

#include "args.h"
#include "connect_outcome.h"
#include "passwordprompt.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<CertificateQuestion> question { askOnTerminal };

} // namespace

void setCertificateQuestion(CertificateQuestion newQuestion)
{
    question.store(newQuestion ? newQuestion : askOnTerminal);
}

CertificateAnswer askOnTerminal(const char* server, const char* fingerprint, const char* problem)
{
    fprintf(stderr, "%s: the certificate of %s does not check: %s\n", programName, server, problem);
    fprintf(stderr, "%s: its fingerprint is %s\n", programName, fingerprint);
    char answer[16] = {};
    if (!readLineFromTerminal("Trust this server? [y/N] ", answer, sizeof answer))
        return CertificateAnswer::Refuse;
    return strcmp(answer, "y") == 0 || strcmp(answer, "Y") == 0 || strcmp(answer, "yes") == 0
        ? CertificateAnswer::TrustAlways
        : CertificateAnswer::Refuse;
}

bool trustUncheckedCertificate(
    const char* pszServer, const std::string& fingerprint, const std::string& problem)
{
    const char* server = pszServer && *pszServer ? pszServer : "the VNC server";
    char stored[fingerprintBufferSize] = {};
    if (pszServer && getTrustedFingerprint(pszServer, stored)) {
        if (fingerprint == stored)
            return true;
        fprintf(stderr,
            "%s: the certificate of %s has changed: trusted %s, now %s; refusing the "
            "connection (trevalo-servers forget-certificate %s, once the change is known to be "
            "right)\n",
            programName, server, stored, fingerprint.c_str(), server);
        noteConnectFailure(ConnectFailure::Untrusted,
            std::string("Its certificate has changed: trusted ") + stored + ", now " + fingerprint
                + ".");
        return false;
    }
    switch (question.load()(server, fingerprint.c_str(), problem.c_str())) {
    case CertificateAnswer::TrustAlways:
        if (pszServer && !storeTrustedFingerprint(pszServer, fingerprint.c_str()))
            fprintf(
                stderr, "%s: the trusted fingerprint of %s was not saved\n", programName, server);
        return true;
    case CertificateAnswer::TrustOnce:
        return true;
    case CertificateAnswer::Refuse:
        break;
    }
    fprintf(stderr, "%s: %s's certificate is not trusted (%s), fingerprint %s\n", programName,
        server, problem.c_str(), fingerprint.c_str());
    noteConnectFailure(ConnectFailure::Untrusted,
        "Its certificate is not trusted: " + problem + " Fingerprint " + fingerprint + ".");
    return false;
}
