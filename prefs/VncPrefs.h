// The viewer's part of the settings store: the list of servers the user can pick from, their
// passwords and Plain logins (passwords obfuscated), and the fingerprints of the certificates
// trusted on first use. The section is named by the build setting TREVALO_APP_ID. An instance
// reads the server list once, when built; each lookup reads the store afresh. It only reads
// (and may create its section, empty), except that it stores a fingerprint the user has chosen
// to trust; other edits go through ServerStore. Framework's thread only.
#pragma once

#include "CascadeSettings.h"
#include "CascadeString.h"

#include <string>
#include <vector>

class VncPrefs : public CascadeSettings {
public:
    static constexpr int ciServersMax = 50;
    // Limits of the stored data; what lies beyond them is ignored with a warning.
    static constexpr uint32_t ciServerListMaxChars = 1023;
    static constexpr uint32_t ciServerNameMaxChars = 1023;
    static constexpr uint32_t ciPasswordValueMaxChars = 127;
    static constexpr const char* pszServerListKey = "ServerList";
    // The server last connected to, in stored form: where the picker opens.
    static constexpr const char* pszLastServerKey = "LastServer";
    static constexpr uint32_t ciLoginValueMaxChars = 1023;

    // Keys of a server's other values beside its password: the stored name, a space (which no
    // server name holds) and what the value is.
    static CascadeString userKey(const CascadeString& strStored);
    static CascadeString loginPasswordKey(const CascadeString& strStored);
    static CascadeString certificateKey(const CascadeString& strStored);
    // Set ("yes") once the server has given an encrypted session: it never gets another kind.
    static CascadeString encryptedKey(const CascadeString& strStored);
    // The stored server name of a certificate key, or empty when key is not one.
    static CascadeString serverOfCertificateKey(const CascadeString& key);

    // Opens the section, creating it when missing, and reads the server list. A store that
    // cannot be read is reported on standard error and gives no servers.
    VncPrefs();
    virtual ~VncPrefs() = default;

    // The name of the viewer's section: the build setting TREVALO_APP_ID.
    static const char* sectionName();
    // Why the store cannot be read now (file, line and the parser's words); empty when it can
    // be (a missing file can). Reports nothing.
    static std::string storeProblem();

    // The stored servers whose names are not host:display by the rules every name follows:
    // left out of the list and reported on standard error, each "stored server NAME: why".
    const std::vector<std::string>& unusableServers() const { return m_unusable; }
    int getServerCount() const { return ciServers; }
    // The server as the user sees it (host:display); empty when iiServer is out of range.
    CascadeString getServer(int iiServer) const;
    // True with the clear password (at most 8 characters) when one is stored for strServer,
    // given as host:display.
    bool getPassword(CascadeString strServer, CascadeString& strPassword) const;
    // The clear password of strServer (host:display) into acPassword (9 bytes,
    // zero-terminated); false, with a warning when the stored value is unusable, when there is
    // none.
    bool readPassword(CascadeString strServer, char* acPassword) const;
    // The server last connected to as the user sees it; empty when none is noted.
    CascadeString lastServer() const;
    // The value of one of the viewer's own settings (e.g. "protocol"); empty when it is not set.
    CascadeString getViewerSetting(const char* pszKey) const;
    // The setting reconnect: false keeps the old end of a lost connection (status 1), for
    // scripts; anything else, or none, reconnects.
    bool reconnectEnabled() const;
    // The setting kiosk: true for a box whose viewer is never to end at the user's hand (Exit
    // leads back to the picker); anything else, or none, is false.
    bool kioskEnabled() const;
    // The viewer's own settings that cannot be used (protocol, security, zrle, reconnect,
    // kiosk) and the stored servers left out, one line each, for the user to see.
    std::vector<std::string> settingProblems() const;

private:
    void readServerList(const CascadeSection& section);

    int ciServers = 0;
    CascadeString astrServer[ciServersMax];
    std::vector<std::string> m_unusable;
    CascadeString strServerListName { pszServerListKey };
};

// Every name in a "ServerList" value, in order: runs of spaces separate, nothing else does.
std::vector<CascadeString> splitServerList(const CascadeString& text);
