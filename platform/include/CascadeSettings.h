// A handle on one section of the settings store: one key file (INI style) for the whole box at
// $XDG_CONFIG_HOME/cascade/settings.ini (else ~/.config/cascade/settings.ini), sections named
// by application id. Every call reads the file afresh; every change is saved at once and
// atomically (temporary file, then rename), keeping all other sections, keys and comments.
// A missing file is an empty store. A file that cannot be parsed is reported once (file and
// line), reads as empty, and is never written over. Framework thread only.
#pragma once

#include "CascadeString.h"

#include <string>
#include <vector>

class CascadeSettings {
public:
    explicit CascadeSettings(const CascadeString& section);
    virtual ~CascadeSettings() = default;

    bool SectionExists() const;
    // Creates the section, empty, unless it exists. False when the store could not be saved.
    bool CreateSection();

    // True with the key's text in value when the key exists; value is untouched otherwise.
    bool ReadStringValue(const CascadeString& key, CascadeString& value) const;
    // The section's keys in file order; empty when the section does not exist.
    std::vector<CascadeString> GetKeys() const;

    // Sets the key (creating the section when needed). False, with a message on standard
    // error, when the key cannot be stored (see IsStorableKey) or the store could not be saved.
    bool WriteStringValue(const CascadeString& key, const CascadeString& value);
    // Removes the key; true when it is gone afterwards (also when it never existed).
    bool RemoveValue(const CascadeString& key);

    // Whether the file format reads the text back as the same key: not empty, no line end or
    // '=', no blank at either end, not starting with '#' or '['.
    static bool IsStorableKey(const CascadeString& key);
    // The store's file as the environment names it now.
    static std::string StorePath();
    // Why the store cannot be read now (file, line and the parser's words), as it is reported;
    // empty when it can be (a missing file can).
    static std::string ReadProblem();

private:
    CascadeString m_strSection;
};
