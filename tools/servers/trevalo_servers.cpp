// trevalo-servers: lists, adds and removes the viewer's stored servers, sets their passwords and
// Plain logins, and lists and forgets the certificates trusted on first use, from a shell, by
// the same rules (ServerStore) as the TV's picker. Names are stored with their
// last colon as a semicolon; passwords in the obfuscated text form. A password is never printed.
#include "CascadePrintable.h"
#include "ServerStore.h"
#include "passwordlookup.h"
#include "passwordprompt.h"
#include "servername.h"
#include "vncauth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace {

int fail(const std::string& message)
{
    // Names and store messages come from outside: a control character in one must not reach
    // the terminal as such.
    fprintf(stderr, "trevalo-servers: %s\n", CascadePrintable(message).c_str());
    return 1;
}

void printUsage(FILE* stream)
{
    fprintf(stream,
        "usage: trevalo-servers list\n"
        "       trevalo-servers add HOST:DISPLAY [--password | --password-file FILE | --user "
        "NAME]\n"
        "       trevalo-servers passwd HOST:DISPLAY [--password-file FILE]\n"
        "       trevalo-servers remove HOST:DISPLAY\n"
        "       trevalo-servers certificates\n"
        "       trevalo-servers forget-certificate HOST:DISPLAY\n"
        "       trevalo-servers unpin HOST:DISPLAY\n");
}

int usage()
{
    printUsage(stderr);
    return 1;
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
    const ServerStore store;
    if (!store.problem().empty())
        return fail(store.problem());
    for (const CascadeString& name : store.names()) {
        const std::string shown = shownServerName(name.str());
        const std::string user = store.user(name);
        // A name stored by hand that the viewer leaves out, so that it can be found and removed.
        ServerAddress address;
        std::string problem;
        parseServerName(shown.c_str(), address, problem);
        printf("%s%s%s%s%s\n", CascadePrintable(shown).c_str(),
            store.hasPassword(name) ? "  (password stored)" : "",
            user.empty() ? "" : CascadePrintable("  (login " + user + ")").c_str(),
            store.encryptionPinned(name) ? "  (encrypted only)" : "",
            problem.empty() ? "" : CascadePrintable("  (not usable: " + problem + ")").c_str());
    }
    return 0;
}

int listCertificates()
{
    const ServerStore store;
    if (!store.problem().empty())
        return fail(store.problem());
    for (const auto& [server, fingerprint] : store.certificates())
        printf("%s  %s%s\n", CascadePrintable(shownServerName(server.str())).c_str(),
            CascadePrintable(fingerprint.str()).c_str(),
            store.encryptionPinned(server) ? "  (encrypted only)" : "");
    return 0;
}

int forgetCertificate(const char* shown)
{
    ServerStore store;
    return store.forgetCertificate(storedServerName(shown)) ? 0 : fail(store.problem());
}

int unpin(const char* shown)
{
    ServerStore store;
    return store.unpin(storedServerName(shown)) ? 0 : fail(store.problem());
}

int addServer(const char* shown, bool withPassword, const char* passwordFile)
{
    // Checked before the password is asked for, and again as the change is made.
    ServerStore store;
    if (const std::string problem = store.addProblem(shown); !problem.empty())
        return fail(problem);
    ClearPassword password;
    if (withPassword) {
        std::string problem;
        if (!obtainPassword(passwordFile, password, problem))
            return fail(problem);
    }
    return store.add(shown, withPassword ? password.text : nullptr) ? 0 : fail(store.problem());
}

// Adds the server with a Plain login whose password, of any length, is asked twice.
int addServerWithLogin(const char* shown, const char* user)
{
    ServerStore store;
    if (const std::string problem = store.addProblem(shown); !problem.empty())
        return fail(problem);
    if (!*user || strlen(user) >= passwordLookupBufferSize)
        return fail("a user name is 1 to " + std::to_string(passwordLookupBufferSize - 1)
            + " characters long");
    ClearPassword password;
    std::string problem;
    if (!askNewPassword(password, problem))
        return fail(problem);
    if (!password.text[0])
        return fail("an empty password is not stored");
    return store.addWithLogin(shown, user, password.text) ? 0 : fail(store.problem());
}

int setPassword(const char* shown, const char* passwordFile)
{
    ServerStore store;
    if (!store.problem().empty())
        return fail(store.problem());
    const CascadeString stored = storedServerName(shown);
    if (!store.contains(stored))
        return fail(std::string(shown) + " is not stored (add it first)");
    ClearPassword password;
    std::string problem;
    if (!obtainPassword(passwordFile, password, problem))
        return fail(problem);
    return store.savePassword(stored, password.text) ? 0 : fail(store.problem());
}

int removeServer(const char* shown)
{
    ServerStore store;
    return store.remove(storedServerName(shown)) ? 0 : fail(store.problem());
}

} // namespace

int main(int argc, char** argv)
{
    // No core dump and no other user's debugger: the process holds the password it stores.
    prctl(PR_SET_DUMPABLE, 0);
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
    if (args.size() == 1 && args[0] == "certificates")
        return listCertificates();
    if (args.size() == 2 && args[0] == "forget-certificate")
        return forgetCertificate(argv[2]);
    if (args.size() == 2 && args[0] == "unpin")
        return unpin(argv[2]);
    if (args.size() >= 2 && args[0] == "add") {
        if (args.size() == 2)
            return addServer(argv[2], false, nullptr);
        if (args.size() == 3 && args[2] == "--password")
            return addServer(argv[2], true, nullptr);
        if (args.size() == 4 && args[2] == "--password-file")
            return addServer(argv[2], true, argv[4]);
        if (args.size() == 4 && args[2] == "--user")
            return addServerWithLogin(argv[2], argv[4]);
    }
    return usage();
}
