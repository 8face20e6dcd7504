// The viewer's section as it is edited: the server list and the stored passwords. Used by
// trevalo-servers and by the TV's picker and password dialog, so that both keep the same rules:
// the names they accept, the viewer's limits, and every name of the list kept when it is
// rewritten (beyond the limits too). Every change is saved at once, atomically, by the store.
// Names are given in stored form (host;display) unless said otherwise. Framework's thread only,
// as the store is.
#pragma once

#include "VncPrefs.h"
#include "servername.h"

#include <string>
#include <vector>

class ServerStore {
public:
    // Reads the list as it is now.
    ServerStore();

    // Every stored name, in list order.
    const std::vector<CascadeString>& names() const { return m_names; }
    bool contains(const CascadeString& stored) const;
    bool hasPassword(const CascadeString& stored) const;

    // Why the name the user gave (host:display) cannot be added, or empty when it can: the
    // name's rules, a name stored already, the number of servers and the length of the list.
    std::string addProblem(const CascadeString& shown) const;
    // Adds the name at the end of the list; check addProblem first. False when not saved.
    bool add(const CascadeString& stored);
    // Takes the name out of the list. False when not saved.
    bool remove(const CascadeString& stored);

    // Stores clear (its first 8 characters count) obfuscated as the name's password.
    bool savePassword(const CascadeString& stored, const char* clear);
    bool removePassword(const CascadeString& stored);

private:
    bool saveNames(std::vector<CascadeString> names);

    VncPrefs m_prefs;
    std::vector<CascadeString> m_names;
};
