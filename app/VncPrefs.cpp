#include "VncPrefs.h"

#include "vncauth.h"

#include <cstdio>
#include <cstring>

VncPrefs::VncPrefs()
    : CascadeSettings(TREVALO_APP_ID)
{
    if (!SectionExists())
        CreateSection();
    readServerList();
}

void VncPrefs::readServerList()
{
    CascadeString text;
    ReadStringValue(strServerListName, text);
    if (text.GetLength() > ciServerListMaxChars) {
        fprintf(stderr, "Ignoring the stored server list after its first %u characters\n",
            ciServerListMaxChars);
        // Only the whole names within the limit count.
        std::string list = text.str();
        const size_t cut = list.find_last_of(' ', ciServerListMaxChars);
        list.erase(cut == std::string::npos ? 0 : cut);
        text = CascadeString(std::move(list));
    }
    const std::vector<CascadeString> names = splitServerList(text);
    if (names.size() > ciServersMax)
        fprintf(stderr, "Ignoring the stored servers after the first %d\n", ciServersMax);
    ciServers = 0;
    for (const CascadeString& name : names) {
        if (ciServers == ciServersMax)
            break;
        astrServer[ciServers++] = name;
    }
}

bool VncPrefs::reconnectEnabled() const
{
    CascadeString value;
    return !ReadStringValue("reconnect", value) || value.str() != "false";
}

CascadeString VncPrefs::getServer(int iiServer) const
{
    if (iiServer < 0 || iiServer >= ciServers)
        return {};
    CascadeString server = astrServer[iiServer];
    replaceChar(server, ';', ':');
    return server;
}

bool VncPrefs::readPassword(CascadeString strServer, char* acPassword) const
{
    replaceChar(strServer, ':', ';');
    CascadeString encrypted;
    if (!ReadStringValue(strServer, encrypted))
        return false;
    if (encrypted.GetLength() > ciPasswordValueMaxChars) {
        fprintf(stderr, "Ignoring the stored password of server=%s: over %u characters\n",
            strServer.GetCString(), ciPasswordValueMaxChars);
        return false;
    }
    unsigned char clear[vncPasswdLength];
    if (!vncDecryptPasswdFromString(encrypted.GetCString(), clear)) {
        fprintf(stderr, "Ignoring the stored password of server=%s: not eight hex numbers\n",
            strServer.GetCString());
        return false;
    }
    memcpy(acPassword, clear, vncPasswdLength);
    acPassword[vncPasswdLength] = '\0';
    explicit_bzero(clear, sizeof clear);
    return true;
}

bool VncPrefs::getPassword(CascadeString strServer, CascadeString& strPassword) const
{
    char acPassword[vncPasswdLength + 1];
    const bool found = readPassword(std::move(strServer), acPassword);
    if (found)
        strPassword = acPassword;
    explicit_bzero(acPassword, sizeof acPassword);
    return found;
}

void replaceChar(CascadeString& str, char cOrig, char cNew)
{
    const size_t at = str.str().rfind(cOrig);
    if (at == std::string::npos)
        return;
    std::string text = str.str();
    text[at] = cNew;
    str = CascadeString(std::move(text));
}

std::vector<CascadeString> splitServerList(const CascadeString& text)
{
    const std::string& list = text.str();
    std::vector<CascadeString> names;
    for (size_t start = list.find_first_not_of(' '); start != std::string::npos;
         start = list.find_first_not_of(' ', start)) {
        const size_t end = std::min(list.find(' ', start), list.size());
        names.emplace_back(list.substr(start, end - start));
        start = end;
    }
    return names;
}

extern "C" int getPassword(const char* pszServer, char* pszPassword)
{
    VncPrefs prefs;
    if (pszServer && prefs.readPassword(pszServer, pszPassword))
        return 1;
    printf("Unable to find password for server=%s\n", pszServer ? pszServer : "(none)");
    return 0;
}
