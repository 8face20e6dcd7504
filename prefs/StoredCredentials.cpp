#include "StoredCredentials.h"

#include "CascadePrintable.h"
#include "ServerStore.h"
#include "VncPrefs.h"
#include "output_streams.h"
#include "servername.h"
#include "vncauth.h"

#include <cstdio>
#include <cstring>

namespace {

// The longest fingerprint taken from the store: a SHA-256 one is 103 characters.
constexpr uint32_t kFingerprintMaxChars = 127;

} // namespace

bool StoredCredentials::storedPassword(const std::string& server, char* password)
{
    VncPrefs prefs;
    if (!server.empty() && prefs.readPassword(server, password))
        return true;
    printOutput("Unable to find password for server=%s\n",
        server.empty() ? "(none)" : CascadePrintable(server).c_str());
    return false;
}

int StoredCredentials::storedLogin(const std::string& server, PlainLogin& login)
{
    VncPrefs prefs;
    const CascadeString stored = storedServerName(server);
    CascadeString value;
    if (!prefs.ReadStringValue(VncPrefs::userKey(stored), value) || value.IsEmpty()
        || value.GetLength() >= passwordLookupBufferSize)
        return 0;
    strcpy(login.user, value.GetCString());
    if (!prefs.ReadStringValue(VncPrefs::loginPasswordKey(stored), value))
        return 1;
    if (value.GetLength() > VncPrefs::ciLoginValueMaxChars
        || !vncDecryptSecretFromString(
            value.GetCString(), login.password, passwordLookupBufferSize)) {
        printError("Ignoring the stored login password of server=%s: not in the stored form\n",
            stored.GetCString());
        return 1;
    }
    return 2;
}

std::string StoredCredentials::trustedFingerprint(const std::string& server)
{
    VncPrefs prefs;
    CascadeString value;
    if (!prefs.ReadStringValue(VncPrefs::certificateKey(storedServerName(server)), value)
        || value.GetLength() > kFingerprintMaxChars)
        return {};
    return value.str();
}

bool StoredCredentials::encryptionPinned(const std::string& server)
{
    CascadeString value;
    return VncPrefs().ReadStringValue(VncPrefs::encryptedKey(storedServerName(server)), value)
        && value.str() == "yes";
}

bool StoredCredentials::pinEncryption(const std::string& server)
{
    ServerStore store;
    return store.pinEncryption(storedServerName(server));
}

bool StoredCredentials::storeTrustedFingerprint(
    const std::string& server, const std::string& fingerprint)
{
    VncPrefs prefs;
    return prefs.WriteStringValue(VncPrefs::certificateKey(storedServerName(server)), fingerprint);
}

CertificateAnswer StoredCredentials::askChangedCertificate(
    const std::string&, const std::string&, const std::string&, const SessionStop&)
{
    return CertificateAnswer::Refuse;
}
