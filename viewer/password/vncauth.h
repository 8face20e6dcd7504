// VNC password cryptography over DES (d3des): the VNC Authentication response, and the
// obfuscation of stored passwords under the fixed key (the build setting TREVALO_PASSWD_KEY).
// Byte arrays belong to the caller unless stated. Any thread: each call has a key schedule of
// its own.
#pragma once

#include <cstddef>
#include <string>

constexpr int vncPasswdLength = 8; // only the first 8 password characters count
constexpr int vncPasswdTextSize = 24; // text form "xx xx xx xx xx xx xx xx" and terminator

// The response to a 16-byte challenge, in place: both halves encrypted with the password.
void vncEncryptBytes(unsigned char* bytes, const char* passwd);

// De-obfuscates 8 bytes in place.
void vncDecryptPasswd(unsigned char* passwd);

// Parses the text form (eight hexadecimal numbers separated by white space, the low 8 bits of
// each taken) and de-obfuscates it into exactly 8 bytes, without a terminator. Returns false,
// with the 8 bytes zeroed, when the text does not hold eight numbers.
bool vncDecryptPasswdFromString(const char* encrypted, unsigned char* passwd);

// Reads a password file ("-" is standard input, left open): 8 obfuscated full-control bytes,
// then optionally 8 view-only ones. Each output, when given, is 9 bytes and receives the clear
// password zero-terminated. Returns 0 (no password: unreadable or under 8 bytes, errno saying
// which: the system's error, or 0 for too few bytes), 1 (full-control only) or 2 (both).
int vncDecryptPasswdFromFile2(const char* fname, char* passwdFullControl, char* passwdViewOnly);

// The file's full-control password as a malloc'ed 9-byte zero-terminated text, or null with
// errno as vncDecryptPasswdFromFile2 leaves it. The caller wipes and frees it.
char* vncDecryptPasswdFromFile(const char* fname);

// The stored form of a password: its first 8 characters, zero-padded, obfuscated into 8 bytes.
void vncEncryptPasswd(const char* passwd, unsigned char* encrypted);

// The text form of vncEncryptPasswd's result into text (vncPasswdTextSize characters).
void vncEncryptPasswdToString(const char* passwd, char* text);

// The stored form of a secret of any length (a Plain login's password): each run of 8
// characters, the last one zero-padded, obfuscated as vncEncryptPasswd does, in the text form.
std::string vncEncryptSecretToString(const char* secret);
// Its reverse into clear (size bytes, zero-terminated). False, with clear wiped, when the text
// is not whole runs of eight numbers or the secret does not fit.
bool vncDecryptSecretFromString(const char* text, char* clear, size_t size);
