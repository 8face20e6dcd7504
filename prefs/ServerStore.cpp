#include "ServerStore.h"

#include "VncPrefs.h"
#include "secret_text.h"
#include "vncauth.h"

#include <algorithm>
#include <cstring>

namespace {

// Why the name cannot be stored, or empty when it can.
std::string nameProblem(const CascadeString& shown)
{
    if (shown.IsEmpty())
        return "a server name cannot be empty";
    if (shown.str().find(' ') != std::string::npos)
        return "a server name cannot contain a space: spaces separate the stored list";
    if (shown.GetLength() > VncPrefs::ciServerNameMaxChars)
        return "a server name is at most " + std::to_string(VncPrefs::ciServerNameMaxChars)
            + " characters long";
    if (!CascadeSettings::IsStorableKey(storedServerName(shown.GetCString())))
        return "the store cannot hold this server name (a line end, '=', a blank at either end, "
               "or a leading '#' or '[')";
    // The viewer's own check of host:display, as the command line makes it.
    ServerAddress address;
    std::string problem;
    parseServerName(shown.GetCString(), address, problem);
    return problem;
}

std::string joinServerList(const std::vector<CascadeString>& names)
{
    std::string list;
    for (const CascadeString& name : names)
        list += (list.empty() ? "" : " ") + name.str();
    return list;
}

std::vector<CascadeString> namesIn(const CascadeSection& section)
{
    CascadeString list;
    section.ReadStringValue(VncPrefs::pszServerListKey, list);
    return splitServerList(list);
}

void writeNames(CascadeSection& section, const std::vector<CascadeString>& names)
{
    section.WriteStringValue(VncPrefs::pszServerListKey, joinServerList(names));
}

bool writePassword(CascadeSection& section, const CascadeString& stored, const char* clear)
{
    char text[vncPasswdTextSize];
    vncEncryptPasswdToString(clear, text);
    const bool written = section.WriteStringValue(stored, text);
    explicit_bzero(text, sizeof text);
    return written;
}

bool writeLogin(
    CascadeSection& section, const CascadeString& stored, const char* user, const char* clear)
{
    std::string text = vncEncryptSecretToString(clear);
    const bool written = section.WriteStringValue(VncPrefs::userKey(stored), user)
        && section.WriteStringValue(VncPrefs::loginPasswordKey(stored), text);
    wipeSecretText(text);
    return written;
}

// The rules for a new name, given the names stored.
std::string listProblem(const std::vector<CascadeString>& names, const CascadeString& shown)
{
    if (std::string problem = nameProblem(shown); !problem.empty())
        return problem;
    const CascadeString stored = storedServerName(shown.GetCString());
    if (std::find(names.begin(), names.end(), stored) != names.end())
        return shown.str() + " is already stored";
    if (names.size() >= VncPrefs::ciServersMax)
        return "the store already holds " + std::to_string(VncPrefs::ciServersMax)
            + " servers, as many as the viewer shows";
    std::vector<CascadeString> longer = names;
    longer.push_back(stored);
    if (joinServerList(longer).size() > VncPrefs::ciServerListMaxChars)
        return "the server list would be longer than "
            + std::to_string(VncPrefs::ciServerListMaxChars) + " characters";
    return {};
}

CascadeSettings viewerSettings()
{
    return CascadeSettings(VncPrefs::sectionName());
}

} // namespace

ServerStore::ServerStore()
    : m_section(viewerSettings().Read())
{
    takeReading();
}

void ServerStore::takeReading()
{
    m_problem = m_section.Problem();
    m_names = namesIn(m_section);
}

bool ServerStore::contains(const CascadeString& stored) const
{
    return std::find(m_names.begin(), m_names.end(), stored) != m_names.end();
}

bool ServerStore::hasPassword(const CascadeString& stored) const
{
    CascadeString value;
    return m_section.ReadStringValue(stored, value);
}

std::string ServerStore::user(const CascadeString& stored) const
{
    CascadeString value;
    m_section.ReadStringValue(VncPrefs::userKey(stored), value);
    return value.str();
}

std::vector<std::pair<CascadeString, CascadeString>> ServerStore::certificates() const
{
    std::vector<std::pair<CascadeString, CascadeString>> found;
    for (const CascadeString& key : m_section.GetKeys()) {
        const CascadeString server = VncPrefs::serverOfCertificateKey(key);
        CascadeString fingerprint;
        if (!server.IsEmpty() && m_section.ReadStringValue(key, fingerprint))
            found.emplace_back(server, fingerprint);
    }
    return found;
}

std::string ServerStore::addProblem(const CascadeString& shown) const
{
    return m_section.Problem().empty() ? listProblem(m_names, shown) : m_section.Problem();
}

bool ServerStore::change(const std::function<std::string(CascadeSection&)>& edit)
{
    std::string refusal;
    std::string problem;
    const bool done = viewerSettings().Modify(
        [&](CascadeSection& section) {
            refusal = edit(section);
            return refusal.empty();
        },
        problem);
    m_section = viewerSettings().Read();
    takeReading();
    if (m_problem.empty())
        m_problem = done ? refusal : problem;
    return m_problem.empty();
}

bool ServerStore::addWith(const CascadeString& shown,
    const std::function<std::string(CascadeSection&, const CascadeString&)>& writeSecret)
{
    const CascadeString stored = storedServerName(shown.GetCString());
    return change([&](CascadeSection& section) {
        std::vector<CascadeString> names = namesIn(section);
        if (std::string problem = listProblem(names, shown); !problem.empty())
            return problem;
        if (std::string problem = writeSecret(section, stored); !problem.empty())
            return problem;
        names.push_back(stored);
        writeNames(section, names);
        return std::string();
    });
}

bool ServerStore::add(const CascadeString& shown, const char* clearPassword)
{
    return addWith(shown, [&](CascadeSection& section, const CascadeString& stored) {
        if (clearPassword && !writePassword(section, stored, clearPassword))
            return std::string("the store cannot hold a password for this server name");
        return std::string();
    });
}

bool ServerStore::addWithLogin(
    const CascadeString& shown, const char* user, const char* clearPassword)
{
    return addWith(shown, [&](CascadeSection& section, const CascadeString& stored) {
        if (!writeLogin(section, stored, user, clearPassword))
            return std::string("the store cannot hold a login for this server name");
        return std::string();
    });
}

bool ServerStore::remove(const CascadeString& stored)
{
    return change([&](CascadeSection& section) {
        std::vector<CascadeString> names = namesIn(section);
        size_t found = std::erase(names, stored);
        for (const CascadeString& key :
            { stored, VncPrefs::userKey(stored), VncPrefs::loginPasswordKey(stored),
                VncPrefs::certificateKey(stored), VncPrefs::encryptedKey(stored) })
            found += section.RemoveValue(key) ? 1 : 0;
        if (found == 0)
            return shownServerName(stored.str()) + " is not stored";
        writeNames(section, names);
        return std::string();
    });
}

bool ServerStore::savePassword(const CascadeString& stored, const char* clear)
{
    return change([&](CascadeSection& section) {
        if (!writePassword(section, stored, clear))
            return std::string("the store cannot hold a password for this server name");
        return std::string();
    });
}

bool ServerStore::rememberLastServer(const CascadeString& stored)
{
    return change([&](CascadeSection& section) {
        if (!section.WriteStringValue(VncPrefs::pszLastServerKey, stored))
            return std::string("the store cannot hold this server name");
        return std::string();
    });
}

bool ServerStore::encryptionPinned(const CascadeString& stored) const
{
    CascadeString value;
    return m_section.ReadStringValue(VncPrefs::encryptedKey(stored), value) && value.str() == "yes";
}

bool ServerStore::pinEncryption(const CascadeString& stored)
{
    return change([&](CascadeSection& section) {
        return section.WriteStringValue(VncPrefs::encryptedKey(stored), "yes")
            ? std::string()
            : "cannot keep that " + shownServerName(stored.str()) + " is encrypted";
    });
}

bool ServerStore::unpin(const CascadeString& stored)
{
    return change([&](CascadeSection& section) {
        if (!section.RemoveValue(VncPrefs::encryptedKey(stored)))
            return shownServerName(stored.str()) + " is not held to encrypted sessions";
        return std::string();
    });
}

bool ServerStore::forgetCertificate(const CascadeString& stored)
{
    return change([&](CascadeSection& section) {
        const bool certificate = section.RemoveValue(VncPrefs::certificateKey(stored));
        const bool pinned = section.RemoveValue(VncPrefs::encryptedKey(stored));
        if (!certificate && !pinned)
            return "no certificate is trusted for " + shownServerName(stored.str());
        return std::string();
    });
}
