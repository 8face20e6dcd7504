// A handle on one section of the settings store: one key file (INI style) for the whole box at
// $XDG_CONFIG_HOME/cascade/settings.ini (else ~/.config/cascade/settings.ini), sections named
// by application id. Reads take the file as it is: a change replaces it in one rename, so a
// reader sees it whole, before or after. Every change is a read-modify-write under an
// exclusive lock (settings.ini.lock beside the file), saved at once and atomically, keeping all
// other sections, keys and comments, so that writers in any process never lose each other's
// changes. A missing file is an empty store. A file that cannot be parsed reads as empty and is
// never written over; nor is one whose mode forbids writing. Framework thread only.
#pragma once

#include "CascadeString.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One section as the store held it when read: many lookups for one read of the file, or the
// changes of one CascadeSettings::Modify. Changes stay in this copy until Modify saves them.
class CascadeSection {
public:
    ~CascadeSection();
    CascadeSection(CascadeSection&&) noexcept;
    CascadeSection& operator=(CascadeSection&&) noexcept;

    // Why the store's file could not be used, one line naming the file (and the line at fault
    // when it does not parse); empty when it was read or does not exist. When not empty, the
    // section reads as empty.
    const std::string& Problem() const { return m_problem; }

    bool Exists() const;
    // True with the key's text in value when the key exists; value is untouched otherwise.
    bool ReadStringValue(const CascadeString& key, CascadeString& value) const;
    // The section's keys in file order; empty when the section does not exist.
    std::vector<CascadeString> GetKeys() const;

    // Makes the section, empty, unless it exists; false when it existed.
    bool Create();
    // Sets the key, making the section when needed; false, changing nothing, when the key
    // cannot be stored (see CascadeSettings::IsStorableKey).
    bool WriteStringValue(const CascadeString& key, const CascadeString& value);
    // Removes the key; true when it was there.
    bool RemoveValue(const CascadeString& key);

private:
    friend class CascadeSettings;
    struct Store;
    CascadeSection(const CascadeString& name, const std::string& path);

    CascadeString m_strName;
    std::unique_ptr<Store> m_pStore;
    std::string m_problem;
};

class CascadeSettings {
public:
    explicit CascadeSettings(const CascadeString& section);
    virtual ~CascadeSettings() = default;
    // A handle that reads the file once, now, and answers every lookup from that reading, for a
    // reader of many keys at once. After a change through it, it reads the file again.
    static CascadeSettings ReadOnce(const CascadeString& section);

    // Each of these reads (unless made by ReadOnce) or changes the store once. A problem with
    // the file is reported on standard error (see ReportProblem).
    bool SectionExists() const;
    // Creates the section, empty, unless it exists. False when the store could not be saved.
    bool CreateSection();
    // True with the key's text in value when the key exists; value is untouched otherwise.
    bool ReadStringValue(const CascadeString& key, CascadeString& value) const;
    // The section's keys in file order; empty when the section does not exist.
    std::vector<CascadeString> GetKeys() const;
    // Sets the key (creating the section when needed). False when the key cannot be stored
    // (see IsStorableKey) or the store could not be saved.
    bool WriteStringValue(const CascadeString& key, const CascadeString& value);
    // Removes the key; true when it is gone afterwards (also when it never existed).
    bool RemoveValue(const CascadeString& key);

    // The section as the file holds it now, read once. Reports nothing: see its Problem().
    CascadeSection Read() const;
    // The store's read-modify-write, under its lock: reads the file, lets change edit the
    // section, and saves the file when change returns true (it changed something). True when
    // the file was read and, if need be, saved: the change is then on disk. False with the
    // reason in problem when the file could not be locked, read or saved; it is then as it was.
    // Reports nothing.
    bool Modify(const std::function<bool(CascadeSection&)>& change, std::string& problem);

    // Whether the file format reads the text back as the same key: not empty, no line end or
    // '=', no blank at either end, not starting with '#' or '['.
    static bool IsStorableKey(const CascadeString& key);
    // The store's file as the environment names it now.
    static std::string StorePath();
    // Prints a problem of the store on standard error, once per process for each text.
    static void ReportProblem(const std::string& problem);

private:
    // Runs lookup on the section as this handle sees it.
    template<typename Lookup>
    auto lookUp(const Lookup& lookup) const;
    // A reported Modify, after which a ReadOnce handle reads afresh.
    bool change(const std::function<bool(CascadeSection&)>& edit);

    CascadeString m_strSection;
    // The one reading of a ReadOnce handle; empty for one that reads at each lookup.
    std::shared_ptr<const CascadeSection> m_pReading;
};
