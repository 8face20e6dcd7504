// Any settings file: the input becomes the store's file, and the viewer reads it as it does
// at start-up and when it looks up passwords: the server list, then each listed server's
// password, then every key of its section. The limits of the stored data must hold.
#include "CascadeSettings.h"
#include "VncPrefs.h"
#include "fuzz_support.h"
#include "passwordlookup.h"
#include "scratch_dir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// Both lookups, the member and the engine's plain one, agree and give at most 8 characters.
void checkPassword(const VncPrefs& prefs, const char* server)
{
    char password[passwordLookupBufferSize];
    memset(password, 'x', sizeof password);
    CascadeString member;
    const bool found = getPassword(server, password);
    check(found == prefs.getPassword(server, member));
    if (found)
        check(strnlen(password, sizeof password) <= 8 && member.str() == password);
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
