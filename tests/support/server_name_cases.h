// The server names that every place a name is typed or stored refuses, by one rule (a non-empty
// host, one colon, a display or port from 0 to 65535 in plain digits), with the reason each
// one is given. Shared by the tests of the add dialog, trevalo-servers and the command line.
// Header-only.
#pragma once

#include <gtest/gtest.h>
#include <ostream>
#include <string>

struct RefusedServerName {
    const char* label; // the case's name in test lists
    std::string name;
    std::string reason;
};

inline void PrintTo(const RefusedServerName& c, std::ostream* os)
{
    *os << c.label;
}

// The name generator of the tests over the cases.
inline std::string refusedNameLabel(const testing::TestParamInfo<RefusedServerName>& info)
{
    return info.param.label;
}

inline std::string notAPortNumber(const std::string& display)
{
    return "display or port '" + display + "' is not a number from 0 to 65535";
}

inline const RefusedServerName kRefusedServerNames[] = {
    { "LetterDisplay", "a:b", notAPortNumber("b") },
    { "NoColon", "host", "no display number (give host:display)" },
    { "Letters", "host:abc", notAPortNumber("abc") },
    { "PortTooLarge", "host:99999", notAPortNumber("99999") },
    { "TwoColons", "host:1:2", notAPortNumber("1:2") },
    { "Negative", "host:-1", notAPortNumber("-1") },
    { "NothingAfterTheColon", "host:", "no display number (give host:display)" },
    { "NoHost", ":1", "empty host name" },
    { "Plus", "host:+1", notAPortNumber("+1") },
    { "Decimal", "host:1.0", notAPortNumber("1.0") },
};
