// Stored passwords from outside: the input is both a password's text form (as the settings
// store holds it) and the contents of a -passwd file. The results are checked against what the
// formats mean: a file gives its first 8 (and second 8) bytes de-obfuscated, depending on its
// length; the text form of any password reads back as that password.
#include "fuzz_support.h"
#include "scratch_dir.h"
#include "vncauth.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

ScratchDir* scratch;

void check(bool condition)
{
    if (!condition)
        abort();
}

void checkTextForm(const std::string& text)
{
    unsigned char clear[vncPasswdLength];
    if (!vncDecryptPasswdFromString(text.c_str(), clear))
        check(std::all_of(clear, clear + vncPasswdLength, [](unsigned char c) { return c == 0; }));
}

// The first 8 characters of the input as a password, stored and read back.
void checkRoundTrip(const std::string& text)
{
    char password[vncPasswdLength + 1] = {};
    strncpy(password, text.c_str(), vncPasswdLength);
    char stored[vncPasswdTextSize];
    vncEncryptPasswdToString(password, stored);
    unsigned char clear[vncPasswdLength];
    check(vncDecryptPasswdFromString(stored, clear));
    check(memcmp(clear, password, vncPasswdLength) == 0);
}

// Byte block 0 or 1 of the file, de-obfuscated, with its terminator.
std::string expectedBlock(const uint8_t* data, int block)
{
    unsigned char bytes[vncPasswdLength];
    memcpy(bytes, data + block * vncPasswdLength, vncPasswdLength);
    vncDecryptPasswd(bytes);
    return std::string(reinterpret_cast<char*>(bytes), vncPasswdLength) + '\0';
}

void checkFile(const uint8_t* data, size_t size)
{
    const std::string path = scratch->file("passwd");
    FILE* file = fopen(path.c_str(), "w");
    check(file && fwrite(data, 1, size, file) == size && fclose(file) == 0);

    char full[vncPasswdLength + 1];
    char viewOnly[vncPasswdLength + 1];
    const int result = vncDecryptPasswdFromFile2(path.c_str(), full, viewOnly);
    check(result == (size < 8 ? 0 : size < 16 ? 1 : 2));
    if (result >= 1)
        check(std::string(full, sizeof full) == expectedBlock(data, 0));
    if (result == 2)
        check(std::string(viewOnly, sizeof viewOnly) == expectedBlock(data, 1));

    char* password = vncDecryptPasswdFromFile(path.c_str());
    check((password != nullptr) == (size >= 8));
    free(password);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static ScratchDir dir;
    scratch = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTextForm(text);
    checkRoundTrip(text);
    checkFile(data, size);
    return 0;
}
