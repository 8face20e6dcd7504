/*
 * Checks a host:display text in a fixed order and splits it at its first colon into a host and a
 * TCP port. The first check that fails ends the parse with a fault kind and a message. Two further
 * conversions swap the last separator between a colon and a semicolon. Nothing here looks a host
 * up or keeps state between calls.
 */
#include "servername.h"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>
#include <optional>

namespace {

bool isIPv6Address(const std::string& text)
{
    in6_addr address;
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// An IPv6 literal, bracketed or not, with or without a display after its last colon.
bool looksLikeIPv6(const std::string& name)
{
    // Without a colon rfind gives npos, so substr tests the whole name again, which is harmless.
    return name.starts_with('[') || isIPv6Address(name)
        || isIPv6Address(name.substr(0, name.rfind(':')));
}

// The TCP port of a display text: digits only, 0 to 65535; below 100 a display number.
std::optional<int> portOfDisplay(const std::string& display)
{
    const char* last = display.data() + display.size();
    unsigned number = 0;
    const auto [end, error] = std::from_chars(display.data(), last, number);
    // An empty text, a sign or a leading space is an error, as is overflow; "5x" stops before
    // last.
    if (error != std::errc() || end != last || number > 65535) {
        return std::nullopt;
    }
    // So 1 gives 5901 and 99 gives 5999, but 100 stays port 100.
    return static_cast<int>(number < 100 ? number + 5900 : number);
}

// The last `from` in name turned into `to`.
std::string exchangeLast(std::string name, char from, char to)
{
    if (const size_t at = name.rfind(from); at != std::string::npos) {
        name[at] = to;
    }
    return name;
}

ServerNameFault fault(ServerNameFault kind, std::string& problem, std::string text)
{
    problem = std::move(text);
    return kind;
}

} // namespace

ServerNameFault parseServerName(const char* name, ServerAddress& address, std::string& problem)
{
    using enum ServerNameFault;
    if (!name || !*name) {
        return fault(kUnusable, problem, "no server given");
    }
    const std::string text = name;
    // Must come before the split: "::1" would otherwise be reported as an empty host name.
    if (looksLikeIPv6(text)) {
        return fault(kUnusable, problem, "IPv6 addresses are not supported");
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size()) {
        return fault(kUnusable, problem, "no display number (give host:display)");
    }
    if (colon == 0) {
        return fault(kUnusable, problem, "empty host name");
    }
    // The colon's index is the host's length, so 255 passes and 256 fails.
    if (colon >= hostnameSize) {
        // Cutting it would name another host.
        return fault(kMalformed, problem,
            "host name too long (" + std::to_string(colon) + " characters, at most "
                + std::to_string(hostnameSize - 1) + ")");
    }
    const std::string display = text.substr(colon + 1);
    const std::optional<int> tcpPort = portOfDisplay(display);
    if (!tcpPort) {
        return fault(kMalformed, problem,
            "display or port '" + display + "' is not a number from 0 to 65535");
    }
    // Written only on success, so a fault leaves the caller's address as it was.
    address = { text.substr(0, colon), *tcpPort };
    return kNone;
}

std::string storedServerName(std::string shown)
{
    return exchangeLast(std::move(shown), ':', ';');
}

std::string shownServerName(std::string stored)
{
    return exchangeLast(std::move(stored), ';', ':');
}
