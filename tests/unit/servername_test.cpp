// Server names: host:display split and checked, and the store's form of a name.
#include "servername.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using enum ServerNameFault;

// Rows with a fault leave port at 0; it is compared only when the name is usable.
struct NameCase {
    std::string name;
    ServerNameFault fault;
    std::string hostOrProblem; // the host when usable, else the problem
    int port = 0;
};

// Numbers up to 99 are displays and have 5900 added, so 99 gives 5999; from 100 on the number is
// the port itself. Leading zeros do not matter: 007 is display 7, port 5907. The rows sit on both
// sides of each limit: 65535 and 65536 for the number, 255 and 256 characters for the host. A
// missing part or an IPv6 address is kUnusable, while a bad number or an overlong host is
// kMalformed.
TEST(ParseServerName, GivesTheTargetOrNamesTheProblem)
{
    // Ends each message about a bad number; the row puts the rejected text in front, which is
    // everything after the first colon, as '84:1 shows.
    const std::string notANumber = "' is not a number from 0 to 65535";
    for (const NameCase& c : std::vector<NameCase> {
             { "server:0", kNone, "server", 5900 },
             { "server:1", kNone, "server", 5901 },
             { "server:99", kNone, "server", 5999 },
             { "server:100", kNone, "server", 100 },
             { "10.0.0.2:65535", kNone, "10.0.0.2", 65535 },
             { "server:007", kNone, "server", 5907 },
             { std::string(255, 'h') + ":2", kNone, std::string(255, 'h'), 5902 },
             { "", kUnusable, "no server given" },
             { ":84", kUnusable, "empty host name" },
             { "localhost:", kUnusable, "no display number (give host:display)" },
             { "localhost", kUnusable, "no display number (give host:display)" },
             { "::1", kUnusable, "IPv6 addresses are not supported" },
             { "fe80::1:2", kUnusable, "IPv6 addresses are not supported" },
             { "[::1]:1", kUnusable, "IPv6 addresses are not supported" },
             { "localhost:-1", kMalformed, "display or port '-1" + notANumber },
             { "localhost:70000", kMalformed, "display or port '70000" + notANumber },
             { "localhost:65536", kMalformed, "display or port '65536" + notANumber },
             { "localhost:84x", kMalformed, "display or port '84x" + notANumber },
             { "localhost:84:1", kMalformed, "display or port '84:1" + notANumber },
             { "localhost: 84", kMalformed, "display or port ' 84" + notANumber },
             { "localhost:+84", kMalformed, "display or port '+84" + notANumber },
             { "localhost:99999999999999999999", kMalformed,
                 "display or port '99999999999999999999" + notANumber },
             { std::string(256, 'h') + ":1", kMalformed,
                 "host name too long (256 characters, at most 255)" },
         }) {
        // Fresh for each row, so a host or problem left by an earlier row cannot satisfy a check.
        ServerAddress address;
        std::string problem;
        EXPECT_EQ(parseServerName(c.name.c_str(), address, problem), c.fault) << c.name;
        if (c.fault == kNone) {
            EXPECT_EQ(address.host, c.hostOrProblem) << c.name;
            EXPECT_EQ(address.port, c.port) << c.name;
        } else {
            EXPECT_EQ(problem, c.hostOrProblem) << c.name;
        }
    }
}

// A null pointer must give the same fault and text as the empty string in the table above.
TEST(ParseServerName, NoNameIsNoServer)
{
    ServerAddress address;
    std::string problem;
    EXPECT_EQ(parseServerName(nullptr, address, problem), kUnusable);
    EXPECT_EQ(problem, "no server given");
}

// Each pair is checked in both directions. In a:b:2 only the colon before the 2 changes, and a
// name without a colon passes through as it is.
TEST(StoredServerName, ExchangesOnlyTheLastColon)
{
    struct Case {
        const char* shown;
        const char* stored;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "host:1", "host;1" }, { "a:b:2", "a:b;2" }, { "plain", "plain" }, { "", "" } }) {
        EXPECT_EQ(storedServerName(c.shown), c.stored);
        EXPECT_EQ(shownServerName(c.stored), c.shown);
    }
    // A stored name's earlier semicolons stay.
    EXPECT_EQ(shownServerName("beta;two;2"), "beta;two:2");
}

} // namespace
