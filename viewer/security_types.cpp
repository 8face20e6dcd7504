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

// VeNCrypt's sub-types, with the names its servers use.
constexpr NamedType namedSubTypes[] = {
    { 256, "Plain" },
    { 257, "TLSNone" },
    { 258, "TLSVnc" },
    { 259, "TLSPlain" },
    { 260, "X509None" },
    { 261, "X509Vnc" },
    { 262, "X509Plain" },
    { 263, "TLSSASL" },
    { 264, "X509SASL" },
};

template<size_t N>
const char* findName(const NamedType (&table)[N], uint32_t number)
{
    for (const NamedType& named : table) {
        if (named.type == number)
            return named.name;
    }
    return nullptr;
}

// "NAME (NUMBER)" for each number, joined with ", "; one without a name is "unnamed NUMBER".
template<class Number>
std::string describe(
    const std::vector<Number>& numbers, const char* (*nameOf)(uint32_t), const char* unnamed)
{
    std::string text;
    for (Number number : numbers) {
        if (!text.empty())
            text += ", ";
        const char* name = nameOf(number);
        text += name ? std::string(name) + " (" + std::to_string(number) + ")"
                     : std::string(unnamed) + " " + std::to_string(number);
    }
    return text;
}

} // namespace

const char* securityTypeName(uint32_t type)
{
    return findName(namedTypes, type);
}

std::string describeSecurityTypes(const std::vector<uint8_t>& types)
{
    return describe(types, securityTypeName, "type");
}

const char* veNCryptSubTypeName(uint32_t subType)
{
    return findName(namedSubTypes, subType);
}

std::string describeVeNCryptSubTypes(const std::vector<uint32_t>& subTypes)
{
    return describe(subTypes, veNCryptSubTypeName, "sub-type");
}
