// Names of the RFB security types and of VeNCrypt's sub-types, for messages that tell the user what
// a server asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The registered name of a security type, or null when it has none we know.
const char* securityTypeName(uint32_t type);
// "NAME (NUMBER)" for each type, joined with ", "; a type without a name is "type NUMBER".
std::string describeSecurityTypes(const std::vector<uint8_t>& types);
// The name of a VeNCrypt sub-type (256 Plain to 264 X509SASL), or null.
const char* veNCryptSubTypeName(uint32_t subType);
// As describeSecurityTypes; a sub-type without a name is "sub-type NUMBER".
std::string describeVeNCryptSubTypes(const std::vector<uint32_t>& subTypes);
