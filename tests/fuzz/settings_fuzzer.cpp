// Any settings file: the input becomes the store's file, and the viewer reads it as it does
// at start-up and when it looks up passwords: the server list, then each listed server's
// password, then every key of its section. The limits of the stored data must hold, and a file
// that does not parse is reported at the line where it stops parsing.
#include "CascadeSettings.h"
#include "VncPrefs.h"
#include "fuzz_support.h"
#include "passwordlookup.h"
#include "scratch_dir.h"
#include "test_delegate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glib.h>
#include <string>

namespace {

constexpr size_t maxKeysRead = 64;

std::string storePath;

void check(bool condition)
{
    if (!condition)
        abort();
}

void writeStore(const uint8_t* data, size_t size)
{
    FILE* file = fopen(storePath.c_str(), "w");
    check(file && fwrite(data, 1, size, file) == size && fclose(file) == 0);
}

// Both lookups, the member and the session delegate's store half, agree and give at most 8
// characters.
void checkPassword(const VncPrefs& prefs, const char* server)
{
    char password[passwordLookupBufferSize];
    memset(password, 'x', sizeof password);
    CascadeString member;
    const bool found = TestDelegate().storedPassword(server, password);
    check(found == prefs.getPassword(server, member));
    if (found)
        check(strnlen(password, sizeof password) <= 8 && member.str() == password);
}

// Parses as the store does.
bool parses(const uint8_t* data, size_t size)
{
    GKeyFile* file = g_key_file_new();
    const auto flags
        = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);
    const bool parsed = g_key_file_load_from_data(
        file, reinterpret_cast<const char*>(data), size, flags, nullptr);
    g_key_file_free(file);
    return parsed;
}

// The size of the first lines lines of data, line ends included.
size_t leadingLines(const uint8_t* data, size_t size, size_t lines)
{
    size_t end = 0;
    for (; lines > 0 && end < size; --lines) {
        const void* newline = memchr(data + end, '\n', size - end);
        end = newline ? static_cast<size_t>(static_cast<const uint8_t*>(newline) - data) + 1 : size;
    }
    return end;
}

// A file that does not parse is reported at the line where it stops parsing: the lines before
// it parse, with it they do not.
void checkLineAtFault(const uint8_t* data, size_t size)
{
    if (parses(data, size))
        return;
    const std::string problem = CascadeSettings(VncPrefs::sectionName()).Read().Problem();
    const size_t at = problem.find(" at line ");
    check(at != std::string::npos);
    const size_t line = strtoul(problem.c_str() + at + 9, nullptr, 10);
    check(line >= 1 && parses(data, leadingLines(data, size, line - 1))
        && !parses(data, leadingLines(data, size, line)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    static ScratchDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    storePath = CascadeSettings::StorePath();
    std::filesystem::create_directories(dir.path() / "cascade");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeStore(data, size);
    checkLineAtFault(data, size);
    VncPrefs prefs;
    check(prefs.getServerCount() >= 0 && prefs.getServerCount() <= VncPrefs::ciServersMax);
    for (int i = 0; i < prefs.getServerCount(); ++i) {
        const CascadeString server = prefs.getServer(i);
        check(!server.IsEmpty() && server.GetLength() <= VncPrefs::ciServerListMaxChars);
        checkPassword(prefs, server.GetCString());
    }
    const std::vector<CascadeString> keys = prefs.GetKeys();
    for (size_t i = 0; i < keys.size() && i < maxKeysRead; ++i) {
        CascadeString value;
        prefs.ReadStringValue(keys[i], value);
        checkPassword(prefs, keys[i].GetCString());
    }
    return 0;
}
