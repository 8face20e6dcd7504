#include "security_types.h"

namespace {

struct NamedType {
    uint32_t type;
    const char* name;
};

// The types servers are seen to offer, with the names their makers and RFC 6143's registry use.
constexpr NamedType namedTypes[] = {
    { 1, "None" },
    { 2, "VNC Authentication" },
    { 5, "RSA-AES" },
    { 6, "RSA-AES unencrypted" },
    { 13, "RealVNC" },
    { 16, "Tight" },
    { 17, "Ultra" },
    { 18, "TLS" },
    { 19, "VeNCrypt" },
    { 20, "SASL" },
    { 21, "MD5 hash" },
    { 22, "xvp" },
    { 30, "Apple Remote Desktop" },
    { 113, "MS-Logon II" },
    { 129, "RSA-AES" },
    { 130, "RSA-AES unencrypted" },
};

} // namespace

const char* securityTypeName(uint32_t type)
{
    for (const NamedType& named : namedTypes) {
        if (named.type == type)
            return named.name;
    }
    return nullptr;
}

std::string describeSecurityTypes(const std::vector<uint8_t>& types)
{
    std::string text;
    for (uint8_t type : types) {
        if (!text.empty())
            text += ", ";
        const char* name = securityTypeName(type);
        text += name ? std::string(name) + " (" + std::to_string(type) + ")"
                     : "type " + std::to_string(type);
    }
    return text;
}
