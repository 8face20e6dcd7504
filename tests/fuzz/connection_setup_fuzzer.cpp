// Whatever a server sends during the connection set-up: the version, the security type with
// its failure reason or VNC Authentication challenge and result, and ServerInit with the
// desktop name, all read through a socket by the real ReadExact.
//
// Input: one byte of viewer settings (bit 0: -listen given, bit 1: a -passwd file, bit 2: not
// shared, bit 3: protocol=3.8, bit 4: security=tls), then the server's bytes. The 3.8 exchange
// reaches VeNCrypt and the TLS handshake, which reads the same bytes.
#include "args.h"
#include "certificate_trust.h"
#include "fuzz_support.h"
#include "passwordlookup.h"
#include "rfbproto.h"
#include "scratch_dir.h"
#include "socket_feed.h"
#include "viewer_settings.h"
#include "vncauth.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint8_t listenBit = 1;
constexpr uint8_t passwdFileBit = 2;
constexpr uint8_t notSharedBit = 4;
constexpr uint8_t rfb38Bit = 8;
constexpr uint8_t tlsOnlyBit = 16;

ScratchDir* scratch;
std::string passwdFilePath;

void writePasswdFile()
{
    unsigned char stored[vncPasswdLength];
    vncEncryptPasswd("fuzzfile", stored);
    passwdFilePath = scratch->file("passwd");
    FILE* file = fopen(passwdFilePath.c_str(), "w");
    if (!file || fwrite(stored, 1, sizeof stored, file) != sizeof stored || fclose(file) != 0)
        abort();
}

} // namespace

// The store's lookup always finds a password, so the exchange never reaches the terminal prompt,
// which would wait for a person.
extern "C" int getPassword(const char*, char* pszPassword)
{
    strcpy(pszPassword, "fuzzpass");
    return 1;
}

extern "C" int getPlainLogin(const char*, char* user, char* password)
{
    strcpy(user, "fuzzuser");
    strcpy(password, "fuzzpass");
    return 2;
}

// Nothing is stored, and the question refuses: a certificate never gets further than its check.
extern "C" int getTrustedFingerprint(const char*, char*)
{
    return 0;
}

extern "C" int storeTrustedFingerprint(const char*, const char*)
{
    return 0;
}

CertificateAnswer refuseCertificate(const char*, const char*, const char*)
{
    return CertificateAnswer::Refuse;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    static ScratchDir dir;
    scratch = &dir;
    writePasswdFile();
    setCertificateQuestion(refuseCertificate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    resetViewerSettings();
    listenSpecified = data[0] & listenBit;
    passwdFile = (data[0] & passwdFileBit) ? passwdFilePath.c_str() : nullptr;
    shareDesktop = !(data[0] & notSharedBit);
    protocolChoice = (data[0] & rfb38Bit) ? ProtocolChoice::Rfb38 : ProtocolChoice::Auto;
    securityChoice = (data[0] & tlsOnlyBit) ? SecurityChoice::Tls : SecurityChoice::Any;

    const fuzz::SocketFeed feed(data + 1, size - 1);
    if (InitialiseRFBConnection("fuzz:1", feed.socket())) {
        // The name is the announced number of bytes, cut at its first zero byte.
        if (!desktopName || strlen(desktopName) > si.nameLength)
            abort();
    }
    return 0;
}
