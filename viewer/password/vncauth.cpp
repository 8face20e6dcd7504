#include "vncauth.h"

#include "d3des.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr unsigned char s_fixedkey[] = { TREVALO_PASSWD_KEY };
static_assert(sizeof(s_fixedkey) == vncPasswdLength, "TREVALO_PASSWD_KEY must list 8 bytes");

constexpr int passwdFileMaxBytes = 2 * vncPasswdLength;

// The DES key of a password: its first 8 characters, zero-padded.
void passwordKey(const char* passwd, unsigned char* key)
{
    const size_t length = strnlen(passwd, vncPasswdLength);
    memset(key, 0, vncPasswdLength);
    memcpy(key, passwd, length);
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One number as "%x" reads it (blanks, a sign, an optional 0x, hex digits), keeping only its
// low 8 bits so that no length of digits can overflow. Advances text; false without digits.
bool parseHexByte(const char*& text, unsigned char& byte)
{
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigitValue(p[2]) >= 0)
        p += 2;
    if (hexDigitValue(*p) < 0)
        return false;
    unsigned value = 0;
    for (; hexDigitValue(*p) >= 0; ++p)
        value = (value << 4 | hexDigitValue(*p)) & 0xff;
    byte = static_cast<unsigned char>(negative ? -value : value);
    text = p;
    return true;
}

// Eight numbers of the text form, de-obfuscated into passwd; advances text. False, with the 8
// bytes zeroed, when the text does not hold eight numbers.
bool decryptBlock(const char*& text, unsigned char* passwd)
{
    for (int n = 0; n < vncPasswdLength; ++n) {
        if (!parseHexByte(text, passwd[n])) {
            explicit_bzero(passwd, vncPasswdLength);
            return false;
        }
    }
    vncDecryptPasswd(passwd);
    return true;
}

// Up to size bytes of fd into bytes, without stdio, whose buffer would keep them after it is
// freed (the fixed key makes them as good as the password); error is the system's, or 0.
int readUpTo(int fd, unsigned char* bytes, int size, int& error)
{
    int count = 0;
    while (count < size) {
        const ssize_t n = read(fd, bytes + count, static_cast<size_t>(size - count));
        if (n > 0) {
            count += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : 0;
            break;
        }
    }
    return count;
}

} // namespace

void vncEncryptBytes(unsigned char* bytes, const char* passwd)
{
    unsigned char key[vncPasswdLength];
    passwordKey(passwd, key);
    DesKeySchedule schedule;
    deskey(key, EN0, schedule);
    explicit_bzero(key, sizeof key);
    des(schedule, bytes, bytes);
    des(schedule, bytes + vncPasswdLength, bytes + vncPasswdLength);
}

void vncDecryptPasswd(unsigned char* passwd)
{
    DesKeySchedule schedule;
    deskey(s_fixedkey, DE1, schedule);
    des(schedule, passwd, passwd);
}

bool vncDecryptPasswdFromString(const char* encrypted, unsigned char* passwd)
{
    const char* text = encrypted;
    return decryptBlock(text, passwd);
}

int vncDecryptPasswdFromFile2(const char* fname, char* passwdFullControl, char* passwdViewOnly)
{
    const bool fromStdin = strcmp(fname, "-") == 0;
    const int file = fromStdin ? STDIN_FILENO : open(fname, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    unsigned char bytes[passwdFileMaxBytes];
    int readError = 0;
    const int count = readUpTo(file, bytes, passwdFileMaxBytes, readError);
    if (!fromStdin)
        close(file);
    if (count < vncPasswdLength) {
        explicit_bzero(bytes, sizeof bytes);
        errno = readError;
        return 0;
    }
    DesKeySchedule schedule;
    deskey(s_fixedkey, DE1, schedule);
    if (passwdFullControl) {
        des(schedule, bytes, bytes);
        memcpy(passwdFullControl, bytes, vncPasswdLength);
        passwdFullControl[vncPasswdLength] = '\0';
    }
    if (count == passwdFileMaxBytes && passwdViewOnly) {
        des(schedule, bytes + vncPasswdLength, bytes + vncPasswdLength);
        memcpy(passwdViewOnly, bytes + vncPasswdLength, vncPasswdLength);
        passwdViewOnly[vncPasswdLength] = '\0';
    }
    explicit_bzero(bytes, sizeof bytes);
    return count == passwdFileMaxBytes ? 2 : 1;
}

char* vncDecryptPasswdFromFile(const char* fname)
{
    char* passwd = static_cast<char*>(malloc(vncPasswdLength + 1));
    if (!passwd)
        return nullptr;
    if (vncDecryptPasswdFromFile2(fname, passwd, nullptr) == 0) {
        const int reason = errno; // the caller reports it
        free(passwd);
        errno = reason;
        return nullptr;
    }
    return passwd;
}

void vncEncryptPasswd(const char* passwd, unsigned char* encrypted)
{
    passwordKey(passwd, encrypted);
    DesKeySchedule schedule;
    deskey(s_fixedkey, EN0, schedule);
    des(schedule, encrypted, encrypted);
}

void vncEncryptPasswdToString(const char* passwd, char* text)
{
    unsigned char encrypted[vncPasswdLength];
    vncEncryptPasswd(passwd, encrypted);
    char* out = text;
    for (int n = 0; n < vncPasswdLength; ++n)
        out += snprintf(out, text + vncPasswdTextSize - out, "%s%02x", n ? " " : "", encrypted[n]);
    explicit_bzero(encrypted, sizeof encrypted);
}

std::string vncEncryptSecretToString(const char* secret)
{
    std::string text;
    const size_t length = strlen(secret);
    for (size_t start = 0; start == 0 || start < length; start += vncPasswdLength) {
        char block[vncPasswdTextSize];
        vncEncryptPasswdToString(secret + start, block);
        text += (text.empty() ? "" : " ") + std::string(block);
        explicit_bzero(block, sizeof block);
    }
    return text;
}

bool vncDecryptSecretFromString(const char* text, char* clear, size_t size)
{
    size_t length = 0;
    bool whole = *text != '\0';
    for (const char* rest = text; whole && *rest;) {
        whole = length + vncPasswdLength < size
            && decryptBlock(rest, reinterpret_cast<unsigned char*>(clear + length));
        length += vncPasswdLength;
        while (isspace(static_cast<unsigned char>(*rest)))
            ++rest;
    }
    if (!whole) {
        explicit_bzero(clear, size);
        return false;
    }
    clear[length] = '\0';
    return true;
}
