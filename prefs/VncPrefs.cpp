#include "VncPrefs.h"

#include "CascadePrintable.h"
#include "output_streams.h"
#include "servername.h"
#include "vncauth.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

VncPrefs::VncPrefs()
    : CascadeSettings(sectionName())
{
    const CascadeSection section = Read();
    if (!section.Problem().empty())
        ReportProblem(section.Problem());
    // A file that cannot be read is left as it is.
    else if (!section.Exists())
        CreateSection();
    readServerList(section);
}

const char* VncPrefs::sectionName()
{
    return TREVALO_APP_ID;
}

void VncPrefs::readServerList(const CascadeSection& section)
{
    CascadeString text;
    section.ReadStringValue(strServerListName, text);
    if (text.GetLength() > ciServerListMaxChars) {
        printError("Ignoring the stored server list after its first %u characters\n",
            ciServerListMaxChars);
        // Only the whole names within the limit count.
        std::string list = text.str();
        const size_t cut = list.find_last_of(' ', ciServerListMaxChars);
        list.erase(cut == std::string::npos ? 0 : cut);
        text = CascadeString(std::move(list));
    }
    const std::vector<CascadeString> names = splitServerList(text);
    if (names.size() > ciServersMax)
        printError("Ignoring the stored servers after the first %d\n", ciServersMax);
    ciServers = 0;
    for (const CascadeString& name : names) {
        if (ciServers == ciServersMax)
            break;
        // Refused by the rules a name is added by, as one added by hand would be.
        const std::string shown = shownServerName(name.str());
        ServerAddress address;
        std::string problem;
        if (parseServerName(shown.c_str(), address, problem) != ServerNameFault::kNone) {
            m_unusable.push_back("stored server " + CascadePrintable(shown) + ": " + problem);
            printError("Ignoring the %s\n", m_unusable.back().c_str());
            continue;
        }
        astrServer[ciServers++] = name;
    }
}

CascadeString VncPrefs::getViewerSetting(const char* pszKey) const
{
    CascadeString value;
    ReadStringValue(CascadeString(pszKey), value);
    return value;
}

bool VncPrefs::kioskEnabled() const
{
    return getViewerSetting("kiosk").str() == "true";
}

std::vector<std::string> VncPrefs::settingProblems() const
{
    // Each setting's accepted values; what the viewer does with any other, as the engine and
    // the readers above do.
    struct Rule {
        const char* key;
        std::vector<std::string> accepted;
        const char* instead;
    };
    const Rule rules[] = {
        { "protocol", { "auto", "3.3", "3.8" }, "using auto" },
        { "security", { "any", "tls" }, "using tls" },
        { "zrle", { "auto", "true", "false" }, "using auto" },
        { "reconnect", { "true", "false" }, "reconnecting" },
        { "kiosk", { "true", "false" }, "not in kiosk mode" },
    };
    std::vector<std::string> problems;
    for (const Rule& rule : rules) {
        const std::string value = getViewerSetting(rule.key).str();
        if (value.empty()
            || std::find(rule.accepted.begin(), rule.accepted.end(), value) != rule.accepted.end())
            continue;
        std::string accepted;
        for (const std::string& one : rule.accepted)
            accepted += (accepted.empty() ? "" : ", ") + one;
        problems.push_back(std::string("setting ") + rule.key + " = \"" + CascadePrintable(value)
            + "\" is not usable (" + accepted + "), " + rule.instead);
    }
    problems.insert(problems.end(), m_unusable.begin(), m_unusable.end());
    return problems;
}

CascadeString VncPrefs::lastServer() const
{
    const CascadeString stored = getViewerSetting(pszLastServerKey);
    return stored.IsEmpty() ? stored : CascadeString(shownServerName(stored.str()));
}

bool VncPrefs::reconnectEnabled() const
{
    return getViewerSetting("reconnect").str() != "false";
}

std::string VncPrefs::storeProblem()
{
    return CascadeSettings(sectionName()).Read().Problem();
}

CascadeString VncPrefs::getServer(int iiServer) const
{
    if (iiServer < 0 || iiServer >= ciServers)
        return {};
    return shownServerName(astrServer[iiServer].str());
}

bool VncPrefs::readPassword(CascadeString strServer, char* acPassword) const
{
    strServer = storedServerName(strServer.str());
    CascadeString encrypted;
    if (!ReadStringValue(strServer, encrypted))
        return false;
    if (encrypted.GetLength() > ciPasswordValueMaxChars) {
        printError("Ignoring the stored password of server=%s: over %u characters\n",
            CascadePrintable(strServer.str()).c_str(), ciPasswordValueMaxChars);
        return false;
    }
    unsigned char clear[vncPasswdLength];
    if (!vncDecryptPasswdFromString(encrypted.GetCString(), clear)) {
        printError("Ignoring the stored password of server=%s: not eight hex numbers\n",
            CascadePrintable(strServer.str()).c_str());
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

CascadeString VncPrefs::userKey(const CascadeString& strStored)
{
    return strStored.str() + " user";
}

CascadeString VncPrefs::loginPasswordKey(const CascadeString& strStored)
{
    return strStored.str() + " login";
}

CascadeString VncPrefs::certificateKey(const CascadeString& strStored)
{
    return strStored.str() + " certificate";
}

CascadeString VncPrefs::encryptedKey(const CascadeString& strStored)
{
    return strStored.str() + " encrypted";
}

CascadeString VncPrefs::serverOfCertificateKey(const CascadeString& key)
{
    const std::string suffix = " certificate";
    const std::string& text = key.str();
    if (text.size() <= suffix.size()
        || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return text.substr(0, text.size() - suffix.size());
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
