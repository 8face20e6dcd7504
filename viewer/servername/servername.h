// Server names as the user gives them, host:display, and as the settings store holds them. The
// one place that splits, checks and converts them: the option parser, the picker, the store and
// trevalo-servers all use it. Plain functions, any thread.
#pragma once

#include <string>

constexpr int hostnameSize = 256; // at most 255 characters plus the terminator

// Where a server name (host:display) points: a display below 100 is TCP port 5900 + display, a
// larger one the port itself.
struct ServerAddress {
    std::string host; // at most hostnameSize - 1 characters
    int port = 0;
};

// What is wrong with a server name, by what a caller does about it.
enum class ServerNameFault {
    kNone,
    kUnusable, // no server, no host, no display, or an IPv6 address: nothing to connect to
    kMalformed, // a display or port that is not a number from 0 to 65535, or a host too long
};

// Splits and checks name (null for none): fills address when usable, else says in problem what
// is wrong, in words for the user.
ServerNameFault parseServerName(const char* name, ServerAddress& address, std::string& problem);
// The settings store's form of a server name and back: the last colon is held as a semicolon.
// A name without one stays as it is.
std::string storedServerName(std::string shown);
std::string shownServerName(std::string stored);
