#include "ServerStore.h"

#include "vncauth.h"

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
    return {};
}

std::string joinServerList(const std::vector<CascadeString>& names)
{
    std::string list;
    for (const CascadeString& name : names)
        list += (list.empty() ? "" : " ") + name.str();
    return list;
}

} // namespace

ServerStore::ServerStore()
{
    CascadeString list;
    m_prefs.ReadStringValue(VncPrefs::pszServerListKey, list);
    m_names = splitServerList(list);
}

bool ServerStore::contains(const CascadeString& stored) const
{
    for (const CascadeString& name : m_names) {
        if (name == stored)
            return true;
    }
    return false;
}

bool ServerStore::hasPassword(const CascadeString& stored) const
{
    CascadeString value;
    return m_prefs.ReadStringValue(stored, value);
}

std::string ServerStore::addProblem(const CascadeString& shown) const
{
    if (std::string problem = nameProblem(shown); !problem.empty())
        return problem;
    const CascadeString stored = storedServerName(shown.GetCString());
    if (contains(stored))
        return shown.str() + " is already stored";
    if (m_names.size() >= VncPrefs::ciServersMax)
        return "the store already holds " + std::to_string(VncPrefs::ciServersMax)
            + " servers, as many as the viewer shows";
    std::vector<CascadeString> names = m_names;
    names.push_back(stored);
    if (joinServerList(names).size() > VncPrefs::ciServerListMaxChars)
        return "the server list would be longer than "
            + std::to_string(VncPrefs::ciServerListMaxChars) + " characters";
    return {};
}

bool ServerStore::add(const CascadeString& stored)
{
    std::vector<CascadeString> names = m_names;
    names.push_back(stored);
    return saveNames(std::move(names));
}

bool ServerStore::remove(const CascadeString& stored)
{
    std::vector<CascadeString> names;
    for (const CascadeString& name : m_names) {
        if (name != stored)
            names.push_back(name);
    }
    return saveNames(std::move(names));
}

bool ServerStore::savePassword(const CascadeString& stored, const char* clear)
{
    char text[vncPasswdTextSize];
    vncEncryptPasswdToString(clear, text);
    const bool saved = m_prefs.WriteStringValue(stored, text);
    explicit_bzero(text, sizeof text);
    return saved;
}

bool ServerStore::removePassword(const CascadeString& stored)
{
    return m_prefs.RemoveValue(stored);
}

bool ServerStore::saveNames(std::vector<CascadeString> names)
{
    m_names = std::move(names);
    return m_prefs.WriteStringValue(VncPrefs::pszServerListKey, joinServerList(m_names));
}
