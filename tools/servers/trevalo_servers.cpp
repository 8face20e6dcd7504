// trevalo-servers: lists, adds and removes the viewer's stored servers and sets their passwords,
// since the viewer itself only reads the store. Names are stored with their last colon as a
// semicolon; passwords in the obfuscated text form. A password is never printed.
#include "VncPrefs.h"
#include "passwordlookup.h"
#include "passwordprompt.h"
#include "servername.h"
#include "vncauth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message)
{
    fprintf(stderr, "trevalo-servers: %s\n", message.c_str());
    return 1;
}

void printUsage(FILE* stream)
{
    fprintf(stream,
        "usage: trevalo-servers list\n"
        "       trevalo-servers add HOST:DISPLAY [--password | --password-file FILE]\n"
        "       trevalo-servers passwd HOST:DISPLAY [--password-file FILE]\n"
        "       trevalo-servers remove HOST:DISPLAY\n");
}

int usage()
{
    printUsage(stderr);
    return 1;
}

CascadeString storedForm(const char* shown)
{
    return storedServerName(shown);
}

CascadeString shownForm(const CascadeString& stored)
{
    return shownServerName(stored.str());
}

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
    if (!CascadeSettings::IsStorableKey(storedForm(shown.GetCString())))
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

// A clear password in a buffer that is wiped when it goes.
struct ClearPassword {
    char text[passwordLookupBufferSize] = {};
    ~ClearPassword() { explicit_bzero(text, sizeof text); }
};

// Asks twice on the terminal; false with a message when the answers are unusable.
bool askNewPassword(ClearPassword& password, std::string& problem)
{
    ClearPassword again;
    if (!readPasswordFromTerminal("Password: ", password.text, sizeof password.text)
        || !readPasswordFromTerminal("Verify: ", again.text, sizeof again.text)) {
        problem = "no terminal to ask for the password on (use --password-file FILE)";
        return false;
    }
    if (strcmp(password.text, again.text) != 0) {
        problem = "the passwords do not match";
        return false;
    }
    return true;
}

// The full-control password of a vncpasswd-style file (8 obfuscated bytes).
bool readPasswordFile(const char* file, ClearPassword& password, std::string& problem)
{
    char* clear = vncDecryptPasswdFromFile(file);
    if (!clear) {
        problem = std::string("cannot read a password from ") + file
            + " (it must hold at least 8 bytes, as vncpasswd writes them)";
        return false;
    }
    strcpy(password.text, clear);
    explicit_bzero(clear, vncPasswdLength + 1);
    free(clear);
    return true;
}

// The viewer's section as this tool edits it: every name of the list, beyond the viewer's
// limits too, so that rewriting the list loses nothing.
class ServerStore {
public:
    ServerStore()
    {
        CascadeString list;
        m_prefs.ReadStringValue(VncPrefs::pszServerListKey, list);
        m_names = splitServerList(list);
    }

    const std::vector<CascadeString>& names() const { return m_names; }

    bool contains(const CascadeString& stored) const
    {
        for (const CascadeString& name : m_names) {
            if (name == stored)
                return true;
        }
        return false;
    }

    bool hasPassword(const CascadeString& stored) const
    {
        CascadeString value;
        return m_prefs.ReadStringValue(stored, value);
    }

    bool saveNames(std::vector<CascadeString> names)
    {
        m_names = std::move(names);
        return m_prefs.WriteStringValue(VncPrefs::pszServerListKey, joinServerList(m_names));
    }

    bool savePassword(const CascadeString& stored, const char* clear)
    {
        char text[vncPasswdTextSize];
        vncEncryptPasswdToString(clear, text);
        const bool saved = m_prefs.WriteStringValue(stored, text);
        explicit_bzero(text, sizeof text);
        return saved;
    }

    bool removePassword(const CascadeString& stored) { return m_prefs.RemoveValue(stored); }

private:
    VncPrefs m_prefs;
    std::vector<CascadeString> m_names;
};

// The password of an add or passwd command, from the file or the terminal.
bool obtainPassword(const char* file, ClearPassword& password, std::string& problem)
{
    if (file ? !readPasswordFile(file, password, problem) : !askNewPassword(password, problem))
        return false;
    if (!password.text[0]) {
        problem = "an empty password is not stored";
        return false;
    }
    if (strlen(password.text) > vncPasswdLength)
        fprintf(stderr, "trevalo-servers: only the first %d characters of the password count\n",
            vncPasswdLength);
    return true;
}

int listServers()
{
    ServerStore store;
    for (const CascadeString& name : store.names())
        printf("%s%s\n", shownForm(name).GetCString(),
            store.hasPassword(name) ? "  (password stored)" : "");
    return 0;
}

int addServer(const char* shown, bool withPassword, const char* passwordFile)
{
    if (const std::string problem = nameProblem(shown); !problem.empty())
        return fail(problem);
    ServerStore store;
    const CascadeString stored = storedForm(shown);
    if (store.contains(stored))
        return fail(std::string(shown) + " is already stored");
    std::vector<CascadeString> names = store.names();
    names.push_back(stored);
    if (names.size() > VncPrefs::ciServersMax)
        return fail("the store already holds " + std::to_string(VncPrefs::ciServersMax)
            + " servers, as many as the viewer shows");
    if (joinServerList(names).size() > VncPrefs::ciServerListMaxChars)
        return fail("the server list would be longer than "
            + std::to_string(VncPrefs::ciServerListMaxChars) + " characters");
    if (withPassword) {
        ClearPassword password;
        std::string problem;
        if (!obtainPassword(passwordFile, password, problem))
            return fail(problem);
        if (!store.savePassword(stored, password.text))
            return fail("the password was not saved");
    }
    return store.saveNames(std::move(names)) ? 0 : fail("the server list was not saved");
}

int setPassword(const char* shown, const char* passwordFile)
{
    ServerStore store;
    const CascadeString stored = storedForm(shown);
    if (!store.contains(stored))
        return fail(std::string(shown) + " is not stored (add it first)");
    ClearPassword password;
    std::string problem;
    if (!obtainPassword(passwordFile, password, problem))
        return fail(problem);
    return store.savePassword(stored, password.text) ? 0 : fail("the password was not saved");
}

int removeServer(const char* shown)
{
    ServerStore store;
    const CascadeString stored = storedForm(shown);
    if (!store.contains(stored) && !store.hasPassword(stored))
        return fail(std::string(shown) + " is not stored");
    std::vector<CascadeString> names;
    for (const CascadeString& name : store.names()) {
        if (name != stored)
            names.push_back(name);
    }
    if (!store.saveNames(std::move(names)))
        return fail("the server list was not saved");
    return store.removePassword(stored) ? 0 : fail("the password was not removed");
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage(stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "list")
        return listServers();
    if (args.size() == 2 && args[0] == "passwd")
        return setPassword(argv[2], nullptr);
    if (args.size() == 4 && args[0] == "passwd" && args[2] == "--password-file")
        return setPassword(argv[2], argv[4]);
    if (args.size() == 2 && args[0] == "remove")
        return removeServer(argv[2]);
    if (args.size() >= 2 && args[0] == "add") {
        if (args.size() == 2)
            return addServer(argv[2], false, nullptr);
        if (args.size() == 3 && args[2] == "--password")
            return addServer(argv[2], true, nullptr);
        if (args.size() == 4 && args[2] == "--password-file")
            return addServer(argv[2], true, argv[4]);
    }
    return usage();
}
