// The viewer's section as it is edited: the server list, the stored passwords and Plain logins,
// and the certificates trusted on first use. Used by
// trevalo-servers and by the TV's picker and password dialog, so that both keep the same rules:
// the names they accept, the viewer's limits, and every name of the list kept when it is
// rewritten (beyond the limits too). Names are given in stored form (host;display) unless said
// otherwise. Framework's thread only, as the store is.
//
// The lookups answer from the file as last read. Each change is one locked read-modify-write
// of the file (CascadeSettings::Modify) that checks its rules again on the file as it is then,
// so that changes made meanwhile, by other processes too, are kept; true means it is saved.
// The list is read afresh after every change.
#pragma once

#include "CascadeSettings.h"
#include "servername.h"

#include <functional>
#include <string>
#include <vector>

class ServerStore {
public:
    // Reads the list as it is now.
    ServerStore();

    // Why the file could not be read, or the last change not made: one line naming the file or
    // the rule at fault, for the user. Empty when the last read and change went well.
    const std::string& problem() const { return m_problem; }

    // Every stored name, in list order.
    const std::vector<CascadeString>& names() const { return m_names; }
    bool contains(const CascadeString& stored) const;
    bool hasPassword(const CascadeString& stored) const;
    // The user name of the name's Plain login; empty when none is stored.
    std::string user(const CascadeString& stored) const;
    // The stored name and fingerprint of every certificate trusted on first use, in file order.
    std::vector<std::pair<CascadeString, CascadeString>> certificates() const;

    // Why the name the user gave (host:display) cannot be added, or empty when it can: the
    // file's problem, the name's rules (host:display as the command line takes it), a name
    // stored already, the number of servers and the
    // length of the list.
    std::string addProblem(const CascadeString& shown) const;
    // Adds the name (shown form) at the end of the list, with its password when clearPassword
    // is given (its first 8 characters count), in one change.
    bool add(const CascadeString& shown, const char* clearPassword = nullptr);
    // Adds the name (shown form) with a Plain login: the user name and a password of any
    // length, in one change.
    bool addWithLogin(const CascadeString& shown, const char* user, const char* clearPassword);
    // Takes the name and everything stored for it out of the store, in one change; refused
    // when none of it is there.
    bool remove(const CascadeString& stored);
    // Whether the name once gave an encrypted session, and so never gets another kind.
    bool encryptionPinned(const CascadeString& stored) const;
    // Remembers that the name gave an encrypted session (of a server in the list or not).
    bool pinEncryption(const CascadeString& stored);
    // Forgets that: the name may get an unencrypted session again; refused when it was not set.
    bool unpin(const CascadeString& stored);
    // Forgets the certificate trusted for the name, and that it gave an encrypted session;
    // refused when neither is stored.
    bool forgetCertificate(const CascadeString& stored);
    // Stores clear (its first 8 characters count) obfuscated as the name's password.
    bool savePassword(const CascadeString& stored, const char* clear);
    // Notes the name as the server last connected to, where the picker opens next.
    bool rememberLastServer(const CascadeString& stored);

private:
    // Takes the list and the problem from m_section, as just read.
    void takeReading();
    // Adds the name in one change, letting writeSecret store what goes with it: it gives why
    // it cannot, or empty.
    bool addWith(const CascadeString& shown,
        const std::function<std::string(CascadeSection&, const CascadeString&)>& writeSecret);
    // One locked change of the section: edit gives why it will not, or edits the section; then
    // the list is read again.
    bool change(const std::function<std::string(CascadeSection&)>& edit);

    CascadeSection m_section;
    std::vector<CascadeString> m_names;
    std::string m_problem;
};
