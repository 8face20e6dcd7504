// Whatever a server sends during the connection set-up: the version, the security type with
// its failure reason or VNC Authentication challenge and result, and ServerInit with the
// desktop name, all read through a socket by the real ReadExact, each input in a session's
// state of its own.
//
// Input: one byte of viewer settings (bit 0: -listen given, bit 1: a -passwd file, bit 2: not
// shared, bit 3: protocol=3.8, bit 4: security=tls), then the server's bytes. The 3.8 exchange
// reaches VeNCrypt and the TLS handshake, which reads the same bytes.
#include "fuzz_support.h"
#include "null_delegate.h"
#include "rfbproto.h"
#include "scratch_dir.h"
#include "socket_feed.h"
#include "vncauth.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The store always has a password and a login, so the exchange never reaches a question, which
// would wait for a person; no certificate is trusted, and the question refuses, so a certificate
// never gets further than its check.
class FuzzOwner : public NullDelegate {
public:
    bool storedPassword(const std::string&, char* password) override
    {
        strcpy(password, "fuzzpass");
        return true;
    }
    int storedLogin(const std::string&, PlainLogin& login) override
    {
        strcpy(login.user, "fuzzuser");
        strcpy(login.password, "fuzzpass");
        return 2;
    }
};

// The options that the settings byte names.
SessionConfig configFrom(uint8_t settings)
{
    SessionConfig config;
    config.listenSpecified = settings & listenBit;
    if (settings & passwdFileBit)
        config.passwdFile = passwdFilePath;
    config.shareDesktop = !(settings & notSharedBit);
    config.protocolChoice = (settings & rfb38Bit) ? ProtocolChoice::Rfb38 : ProtocolChoice::Auto;
    config.securityChoice = (settings & tlsOnlyBit) ? SecurityChoice::Tls : SecurityChoice::Any;
    return config;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    static ScratchDir dir;
    scratch = &dir;
    writePasswdFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzOwner owner;
    const auto s = std::make_unique<SessionState>(
        configFrom(data[0]), ConnectTarget { "", 0, "fuzz:1" }, owner);
    const fuzz::SocketFeed feed(*s, data + 1, size - 1);
    // The name is the announced number of bytes, cut at its first zero byte.
    if (InitialiseRFBConnection(*s) && s->desktopName.size() > s->si.nameLength)
        abort();
    return 0;
}
