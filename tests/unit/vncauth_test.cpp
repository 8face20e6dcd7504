#include "d3des.h"
#include "scratch_dir.h"
#include "vncauth.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using Challenge = std::array<unsigned char, 16>;
using Obfuscated = std::array<unsigned char, 8>;

Challenge response(const char* passwd)
{
    Challenge bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 5);
    vncEncryptBytes(bytes.data(), passwd);
    return bytes;
}

std::string hexOf(const unsigned char* bytes, size_t n)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

TEST(VncEncryptBytes, AnswersWithDesUnderTheBitReversedPassword)
{
    // The FIPS 81 key 0123456789ABCDEF with each byte's bits reversed; "Now is t" twice.
    const char passwd[] = "\x80\xc4\xa2\xe6\x91\xd5\xb3\xf7";
    Challenge bytes;
    memcpy(bytes.data(), "Now is tNow is t", bytes.size());
    vncEncryptBytes(bytes.data(), passwd);
    EXPECT_EQ(hexOf(bytes.data(), bytes.size()), "3fa40e8a984d48153fa40e8a984d4815");
}

TEST(VncEncryptBytes, OnlyTheSevenLowBitsOfTheFirstEightCharactersCount)
{
    EXPECT_EQ(response("abcdefghijkl"), response("abcdefgh"));
    EXPECT_NE(response("abcdefgh"), response("abcdefg"));
    EXPECT_EQ(response("\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8"), response("abcdefgh"));
    EXPECT_NE(response(""), response("a"));
}

TEST(VncPasswdTextForm, RoundTripsThroughTheObfuscation)
{
    for (const char* passwd : { "secret", "exactly8", "x" }) {
        char text[vncPasswdTextSize];
        vncEncryptPasswdToString(passwd, text);
        EXPECT_EQ(strlen(text), 23u);
        unsigned char clear[8];
        ASSERT_TRUE(vncDecryptPasswdFromString(text, clear));
        const char* text8 = reinterpret_cast<const char*>(clear);
        EXPECT_EQ(std::string(text8, strnlen(text8, 8)), passwd);
    }
}

TEST(VncPasswdTextForm, ExactlyEightCharactersDecodeWithoutATerminator)
{
    char text[vncPasswdTextSize];
    vncEncryptPasswdToString("exactly8", text);
    unsigned char clear[8];
    ASSERT_TRUE(vncDecryptPasswdFromString(text, clear));
    EXPECT_EQ(memcmp(clear, "exactly8", 8), 0);
}

TEST(VncPasswdTextForm, AcceptsEveryWayOfWritingTheNumbers)
{
    unsigned char expected[8];
    ASSERT_TRUE(vncDecryptPasswdFromString("2e 2d bf 57 6e b0 6c 9e", expected));
    for (const char* text : {
             "0x2e 0X2d 0xbf 0x57 0x6e 0xb0 0x6c 0x9e",
             "2E 2D BF 57 6E B0 6C 9E",
             "002e 2d 0bf 57 6e b0 6c 9e",
             "12e fff2d 7bf 57 6e 1234567890abcdeb0 6c 9e",
             "  2e   2d\tbf\n57 \t 6e\r\nb0 6c 9e trailing words",
         }) {
        unsigned char clear[8];
        EXPECT_TRUE(vncDecryptPasswdFromString(text, clear)) << text;
        EXPECT_EQ(hexOf(clear, 8), hexOf(expected, 8)) << text;
    }
}

TEST(VncPasswdTextForm, FewerThanEightNumbersAreNoPassword)
{
    for (const char* text : { "", "2e 2d bf 57 6e b0 6c", "2e 2d bf 57 6e b0 6c zz", "0x" }) {
        unsigned char clear[8];
        memset(clear, 0xaa, sizeof clear);
        EXPECT_FALSE(vncDecryptPasswdFromString(text, clear)) << text;
        EXPECT_EQ(hexOf(clear, 8), "0000000000000000") << text;
    }
}

// A Plain login's password: any length, in runs of eight numbers, the first run being exactly
// what the 8-character stored form gives.
TEST(SecretTextForm, RoundTripsAtEveryLengthAroundTheBlocks)
{
    for (const std::string& secret : { std::string("p"), std::string(8, 'e'), std::string(9, 'n'),
             std::string(16, 's'), std::string("a long pass phrase, with spaces") }) {
        const std::string text = vncEncryptSecretToString(secret.c_str());
        char first[vncPasswdTextSize];
        vncEncryptPasswdToString(secret.c_str(), first);
        EXPECT_EQ(text.rfind(first, 0), 0u) << secret;
        EXPECT_EQ(text.size(), ((secret.size() + 7) / 8) * 24 - 1) << secret;
        char clear[128];
        ASSERT_TRUE(vncDecryptSecretFromString(text.c_str(), clear, sizeof clear)) << secret;
        EXPECT_EQ(clear, secret);
    }
}

TEST(SecretTextForm, PartRunsAndSecretsTooLongForTheBufferAreRefusedAndWiped)
{
    const std::string twoRuns = vncEncryptSecretToString("sixteen chars!!!");
    for (const auto& [text, size] : { std::pair<std::string, size_t> { "", 64 },
             { twoRuns.substr(0, twoRuns.size() - 3), 64 }, { twoRuns, 16 } }) {
        char clear[64];
        memset(clear, 'x', sizeof clear);
        EXPECT_FALSE(vncDecryptSecretFromString(text.c_str(), clear, size)) << text;
        EXPECT_EQ(std::string(clear, size), std::string(size, '\0')) << text;
    }
}

class PasswdFile : public testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path path = dir.path() / "passwd";

    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    static std::string obfuscated(const char* passwd)
    {
        Obfuscated bytes;
        vncEncryptPasswd(passwd, bytes.data());
        return std::string(reinterpret_cast<char*>(bytes.data()), bytes.size());
    }
};

TEST_F(PasswdFile, LengthDecidesWhichPasswordsArePresent)
{
    const std::string full = obfuscated("full");
    const std::string viewOnly = obfuscated("viewonly");
    struct Case {
        std::string bytes;
        int result;
        const char* full;
        const char* viewOnly;
    };
    const Case cases[] = {
        { full.substr(0, 7), 0, "", "" },
        { full, 1, "full", "" },
        { full + "1234", 1, "full", "" },
        { full + viewOnly, 2, "full", "viewonly" },
        { full + viewOnly + "ignored", 2, "full", "viewonly" },
    };
    for (const auto& c : cases) {
        write(c.bytes);
        char fullOut[9] = "";
        char viewOnlyOut[9] = "";
        EXPECT_EQ(vncDecryptPasswdFromFile2(path.c_str(), fullOut, viewOnlyOut), c.result)
            << c.bytes.size() << " bytes";
        EXPECT_STREQ(fullOut, c.full);
        EXPECT_STREQ(viewOnlyOut, c.viewOnly);
    }
}

TEST_F(PasswdFile, FullControlOnlyIsAllocatedOrNull)
{
    write(obfuscated("abcdefgh"));
    char* passwd = vncDecryptPasswdFromFile(path.c_str());
    ASSERT_NE(passwd, nullptr);
    EXPECT_STREQ(passwd, "abcdefgh");
    free(passwd);
    EXPECT_EQ(vncDecryptPasswdFromFile(dir.file("missing").c_str()), nullptr);
    write("short");
    EXPECT_EQ(vncDecryptPasswdFromFile(path.c_str()), nullptr);
}

TEST_F(PasswdFile, NoPasswordLeavesTheReasonInErrno)
{
    write("short");
    for (const auto& [file, error] : std::initializer_list<std::pair<std::filesystem::path, int>> {
             { dir.path() / "missing", ENOENT }, { dir.path(), EISDIR }, { path, 0 } }) {
        errno = EINVAL;
        EXPECT_EQ(vncDecryptPasswdFromFile(file.c_str()), nullptr) << file;
        EXPECT_EQ(errno, error) << file;
    }
}

TEST_F(PasswdFile, DashReadsStandardInputAndLeavesItOpen)
{
    write(obfuscated("fromin") + obfuscated("viewer") + "rest");
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
    char full[9];
    EXPECT_EQ(vncDecryptPasswdFromFile2("-", full, nullptr), 2);
    EXPECT_STREQ(full, "fromin");
    EXPECT_EQ(getc(stdin), 'r');
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    clearerr(stdin);
}

TEST_F(PasswdFile, ReadsAFileWrittenByVncpasswd)
{
    const std::string command = "printf 'secret\\n' | vncpasswd -f > " + path.string();
    if (system(("command -v vncpasswd >/dev/null && " + command).c_str()) != 0)
        GTEST_SKIP() << "vncpasswd (tigervnc-tools) is not installed";
    char* passwd = vncDecryptPasswdFromFile(path.c_str());
    ASSERT_NE(passwd, nullptr);
    EXPECT_STREQ(passwd, "secret");
    free(passwd);
}

} // namespace
