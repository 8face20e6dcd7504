#include "snapshot_options.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace {

// Each setter stores its value, or returns what is wrong with it.
using Setter = std::string (*)(std::string_view name, std::string_view value, SnapshotOptions&);

std::string setOutPath(std::string_view name, std::string_view value, SnapshotOptions& options)
{
    if (value.empty())
        return std::string(name) + " needs a file name";
    options.outPath = value;
    return {};
}

// A whole decimal number of at least minimum, nothing else.
template<int SnapshotOptions::*field, int minimum>
std::string setCount(std::string_view name, std::string_view value, SnapshotOptions& options)
{
    int number = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, number);
    if (value.empty() || ec != std::errc() || ptr != end || number < minimum)
        return std::string(name) + " needs a whole number of at least " + std::to_string(minimum)
            + ", not \"" + std::string(value) + "\"";
    options.*field = number;
    return {};
}

// "SHA256:" and 32 hex pairs joined by colons, as the engine prints it; any letter case.
std::string setFingerprint(std::string_view name, std::string_view value, SnapshotOptions& options)
{
    constexpr std::string_view prefix = "SHA256:";
    std::string upper(value);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool wellFormed = upper.size() == prefix.size() + 32 * 3 - 1 && upper.starts_with(prefix);
    for (size_t i = prefix.size(); wellFormed && i < upper.size(); ++i) {
        const bool colonPlace = (i - prefix.size()) % 3 == 2;
        wellFormed
            = colonPlace ? upper[i] == ':' : std::isxdigit(static_cast<unsigned char>(upper[i]));
    }
    if (!wellFormed)
        return std::string(name) + " needs SHA256: and 32 hex pairs joined by colons, not \""
            + std::string(value) + "\"";
    options.fingerprint = upper;
    return {};
}

struct OwnOption {
    std::string_view name;
    Setter set;
};

constexpr OwnOption ownOptions[] = {
    { "--out", setOutPath },
    { "--updates", setCount<&SnapshotOptions::updates, 1> },
    { "--idle", setCount<&SnapshotOptions::idleMs, 0> },
    { "--timeout", setCount<&SnapshotOptions::timeoutSeconds, 1> },
    { "--fingerprint", setFingerprint },
};

const OwnOption* findOwnOption(std::string_view name)
{
    for (const OwnOption& option : ownOptions) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

} // namespace

std::string takeSnapshotOptions(int& argc, char** argv, SnapshotOptions& options)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view entry = argv[i];
        std::string_view name = entry.substr(0, entry.find('='));
        const OwnOption* option = findOwnOption(name);
        if (!option) {
            argv[kept++] = argv[i];
            continue;
        }
        std::string_view value;
        if (name.size() < entry.size())
            value = entry.substr(name.size() + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        else
            return std::string(name) + " needs a value";
        if (std::string error = option->set(name, value, options); !error.empty())
            return error;
    }
    argv[kept] = nullptr;
    argc = kept;
    if (options.outPath.empty())
        return "--out FILE.png is required";
    return {};
}

std::string snapshotUsage()
{
    return "usage: trevalo-snapshot --out FILE.png [--updates N] [--idle MS] [--timeout SECONDS] "
           "[--fingerprint SHA256:...] [viewer options] host:display";
}
