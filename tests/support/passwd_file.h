// A password file as `vncpasswd -f` writes it: the password's 8 obfuscated bytes.
#pragma once

#include "vncauth.h"

#include <fstream>
#include <string>

inline void writePasswdFile(const std::string& path, const char* password)
{
    unsigned char stored[vncPasswdLength];
    vncEncryptPasswd(password, stored);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(stored), sizeof stored);
}
