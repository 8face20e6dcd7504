// Names of the RFB security types, for messages that tell the user what a server asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The registered name of a security type, or null when it has none we know.
const char* securityTypeName(uint32_t type);
// "NAME (NUMBER)" for each type, joined with ", "; a type without a name is "type NUMBER".
std::string describeSecurityTypes(const std::vector<uint8_t>& types);
