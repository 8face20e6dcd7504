#include "CascadeSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <glib.h>
#include <memory>
#include <set>

namespace {

constexpr GKeyFileFlags keyFileFlags
    = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);

// The store holds obfuscated passwords: only its owner may read it.
constexpr int storeFileMode = 0600;
constexpr int storeDirectoryMode = 0700;

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;
using Error = std::unique_ptr<GError, decltype(&g_error_free)>;

KeyFile newKeyFile()
{
    return KeyFile(g_key_file_new(), &g_key_file_free);
}

// Each distinct problem is reported once, however often the store is read.
void reportOnce(const std::string& message)
{
    static std::set<std::string> reported;
    if (reported.insert(message).second)
        fprintf(stderr, "%s\n", message.c_str());
}

bool parses(const std::string& data)
{
    KeyFile file = newKeyFile();
    return g_key_file_load_from_data(file.get(), data.data(), data.size(), keyFileFlags, nullptr);
}

// The number of the first line at which data stops parsing: the shortest failing prefix of
// whole lines, found by bisection so that a long file costs little.
size_t firstBadLine(const std::string& data)
{
    std::vector<size_t> lineEnds;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' || i + 1 == data.size())
            lineEnds.push_back(i + 1);
    }
    size_t good = 0;
    size_t bad = lineEnds.size();
    while (bad - good > 1) {
        const size_t middle = (good + bad) / 2;
        if (parses(data.substr(0, lineEnds[middle - 1])))
            good = middle;
        else
            bad = middle;
    }
    return bad;
}

enum class Loaded { Parsed, Missing, Unusable };

// Reads the store into file. A missing file leaves file empty; Unusable has been reported,
// and its problem (file and line) is in *problem when given.
Loaded loadStore(const std::string& path, GKeyFile* file, std::string* problem = nullptr)
{
    const auto unusable = [problem](const std::string& what) {
        reportOnce(what + "; no settings are used and the file is left unchanged");
        if (problem)
            *problem = what;
        return Loaded::Unusable;
    };
    gchar* contents = nullptr;
    gsize length = 0;
    GError* rawError = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &rawError)) {
        Error error(rawError, &g_error_free);
        if (g_error_matches(rawError, G_FILE_ERROR, G_FILE_ERROR_NOENT))
            return Loaded::Missing;
        return unusable("Cannot read the settings file: " + std::string(rawError->message));
    }
    const std::string data(contents, length);
    g_free(contents);
    if (!g_key_file_load_from_data(file, data.data(), data.size(), keyFileFlags, &rawError)) {
        Error error(rawError, &g_error_free);
        return unusable("The settings file " + path + " cannot be read at line "
            + std::to_string(firstBadLine(data)) + ": " + rawError->message);
    }
    return Loaded::Parsed;
}

bool saveStore(const std::string& path, GKeyFile* file)
{
    gsize length = 0;
    gchar* data = g_key_file_to_data(file, &length, nullptr);
    std::unique_ptr<gchar, decltype(&g_free)> owned(data, &g_free);
    gchar* directory = g_path_get_dirname(path.c_str());
    std::unique_ptr<gchar, decltype(&g_free)> ownedDirectory(directory, &g_free);
    if (g_mkdir_with_parents(directory, storeDirectoryMode) != 0) {
        fprintf(stderr, "Cannot save the settings file %s: %s\n", path.c_str(), g_strerror(errno));
        return false;
    }
    GError* rawError = nullptr;
    const auto flags = static_cast<GFileSetContentsFlags>(
        G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    if (!g_file_set_contents_full(
            path.c_str(), data, static_cast<gssize>(length), flags, storeFileMode, &rawError)) {
        Error error(rawError, &g_error_free);
        fprintf(stderr, "Cannot save the settings file: %s\n", rawError->message);
        return false;
    }
    return true;
}

// Loads the store, lets change edit it, and saves it when change reports an edit. Nothing is
// written over a file that could not be read.
bool modifyStore(const std::function<bool(GKeyFile*)>& change)
{
    const std::string path = CascadeSettings::StorePath();
    KeyFile file = newKeyFile();
    if (loadStore(path, file.get()) == Loaded::Unusable)
        return false;
    return !change(file.get()) || saveStore(path, file.get());
}

KeyFile readStore()
{
    KeyFile file = newKeyFile();
    if (loadStore(CascadeSettings::StorePath(), file.get()) != Loaded::Parsed)
        return newKeyFile();
    return file;
}

} // namespace

CascadeSettings::CascadeSettings(const CascadeString& section)
    : m_strSection(section)
{
}

std::string CascadeSettings::StorePath()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* configHome = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (configHome && configHome[0] == '/')
        base = configHome;
    else {
        const char* home = getenv("HOME");
        base = std::string(home && home[0] ? home : g_get_home_dir()) + "/.config";
    }
    return base + "/cascade/settings.ini";
}

std::string CascadeSettings::ReadProblem()
{
    KeyFile file = newKeyFile();
    std::string problem;
    loadStore(StorePath(), file.get(), &problem);
    return problem;
}

bool CascadeSettings::IsStorableKey(const CascadeString& key)
{
    if (key.IsEmpty() || key[0] == '#')
        return false;
    // The key must come back as itself after a trip through the file format.
    const std::string line = "[s]\n" + key.str() + "=v\n";
    KeyFile file = newKeyFile();
    if (key.str().find_first_of("\r\n") != std::string::npos
        || !g_key_file_load_from_data(file.get(), line.data(), line.size(), keyFileFlags, nullptr))
        return false;
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(file.get(), "s", &count, nullptr);
    const bool same = count == 1 && key.str() == keys[0];
    g_strfreev(keys);
    return same;
}

bool CascadeSettings::SectionExists() const
{
    return g_key_file_has_group(readStore().get(), m_strSection.GetCString());
}

bool CascadeSettings::CreateSection()
{
    const char* section = m_strSection.GetCString();
    return modifyStore([section](GKeyFile* file) {
        if (g_key_file_has_group(file, section))
            return false;
        // GKeyFile makes a group only with a key in it; the empty group stays when it goes.
        g_key_file_set_value(file, section, "placeholder", "");
        g_key_file_remove_key(file, section, "placeholder", nullptr);
        return true;
    });
}

bool CascadeSettings::ReadStringValue(const CascadeString& key, CascadeString& value) const
{
    KeyFile file = readStore();
    const char* section = m_strSection.GetCString();
    gchar* text = g_key_file_get_string(file.get(), section, key.GetCString(), nullptr);
    // A value that does not unescape (bad escape, not UTF-8) is given as it stands.
    if (!text)
        text = g_key_file_get_value(file.get(), section, key.GetCString(), nullptr);
    if (!text)
        return false;
    value = text;
    g_free(text);
    return true;
}

std::vector<CascadeString> CascadeSettings::GetKeys() const
{
    KeyFile file = readStore();
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(file.get(), m_strSection.GetCString(), &count, nullptr);
    std::vector<CascadeString> result;
    for (gsize i = 0; i < count; ++i)
        result.emplace_back(keys[i]);
    g_strfreev(keys);
    return result;
}

bool CascadeSettings::WriteStringValue(const CascadeString& key, const CascadeString& value)
{
    if (!IsStorableKey(key)) {
        fprintf(stderr, "The settings store cannot hold the key \"%s\"\n", key.GetCString());
        return false;
    }
    const char* section = m_strSection.GetCString();
    return modifyStore([&](GKeyFile* file) {
        g_key_file_set_string(file, section, key.GetCString(), value.GetCString());
        return true;
    });
}

bool CascadeSettings::RemoveValue(const CascadeString& key)
{
    const char* section = m_strSection.GetCString();
    return modifyStore([&](GKeyFile* file) {
        return g_key_file_remove_key(file, section, key.GetCString(), nullptr) != FALSE;
    });
}
