#include "output_streams.h"
#include "reporter.h"
#include "rfbproto.h"
#include "session.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr const char* pszVersion = "1.2";

// The entry of names whose text is text, into *choice; false when there is none.
template<typename Choice, size_t N>
bool parseChoice(const char* text, const std::pair<const char*, Choice> (&names)[N], Choice* choice)
{
    for (const auto& [name, value] : names) {
        if (strcmp(text, name) == 0) {
            *choice = value;
            return true;
        }
    }
    return false;
}

// A stored setting's value into *choice, which starts at its default (auto); a value that is not
// understood is reported with the ones that are.
template<typename Choice>
void applySetting(const SessionConfig& config, const char* key, const char* value,
    bool (*parse)(const char*, Choice*), const char* accepted, Choice* choice)
{
    *choice = Choice {};
    if (value && *value && !parse(value, choice))
        Reporter(config.programName)
            .say("setting %s = \"%s\" is not usable (%s), using auto\n", key, value, accepted);
}

} // namespace

void SessionConfig::applyProtocolSetting(const char* value)
{
    applySetting(
        *this, "protocol", value, parseProtocolChoice, "auto, 3.3 or 3.8", &protocolChoice);
}

void SessionConfig::applySecuritySetting(const char* value)
{
    securityChoice = SecurityChoice::Any;
    if (!value || !*value || strcmp(value, "any") == 0)
        return;
    if (strcmp(value, "tls") != 0)
        Reporter(programName)
            .say("setting security = \"%s\" is not usable (any or tls), using tls\n", value);
    securityChoice = SecurityChoice::Tls;
}

bool parseProtocolChoice(const char* text, ProtocolChoice* choice)
{
    constexpr std::pair<const char*, ProtocolChoice> names[] = {
        { "auto", ProtocolChoice::Auto },
        { "3.3", ProtocolChoice::Rfb33 },
        { "3.8", ProtocolChoice::Rfb38 },
    };
    return parseChoice(text, names, choice);
}

void SessionConfig::applyZrleSetting(const char* value)
{
    applySetting(*this, "zrle", value, parseZrleChoice, "auto, true or false", &zrleChoice);
}

bool parseZrleChoice(const char* text, ZrleChoice* choice)
{
    constexpr std::pair<const char*, ZrleChoice> names[] = {
        { "auto", ZrleChoice::Auto },
        { "true", ZrleChoice::Always },
        { "false", ZrleChoice::Never },
    };
    return parseChoice(text, names, choice);
}

void SessionConfig::applyTightSetting(const char* value)
{
    applySetting(*this, "tight", value, parseTightChoice, "auto, true or false", &tightChoice);
}

bool parseTightChoice(const char* text, TightChoice* choice)
{
    constexpr std::pair<const char*, TightChoice> names[] = {
        { "auto", TightChoice::Auto },
        { "true", TightChoice::Always },
        { "false", TightChoice::Never },
    };
    return parseChoice(text, names, choice);
}

void SessionConfig::applyQualitySetting(const char* value)
{
    applySetting(
        *this, "quality", value, parseQualityChoice, "auto, lossless or 0 to 9", &qualityChoice);
}

bool parseQualityChoice(const char* text, QualityChoice* choice)
{
    if (text[0] >= '0' && text[0] <= '9' && text[1] == '\0') {
        *choice = { QualityChoice::Kind::Fixed, text[0] - '0' };
        return true;
    }
    constexpr std::pair<const char*, QualityChoice::Kind> names[] = {
        { "auto", QualityChoice::Kind::Auto },
        { "lossless", QualityChoice::Kind::Lossless },
    };
    QualityChoice::Kind kind;
    if (!parseChoice(text, names, &kind))
        return false;
    *choice = { kind, 0 };
    return true;
}

namespace {

// The standard text-to-long conversion: text without digits gives 0.
int readNumber(const char* text)
{
    return static_cast<int>(strtol(text, nullptr, 10));
}

[[noreturn]] void usage(const SessionConfig& config)
{
    printError("Trevalo %s\n"
               "usage: %s [<options>] <host>:<display#>\n"
               "\n"
               "<options> are:\n"
               "              [-shared]\n"
               "              [-raw] [-copyrect] [-rre] [-corre] [-hextile]\n"
               "              [-nocopyrect] [-norre] [-nocorre] [-nohextile]\n"
               "              [-bgr233] [-owncmap] [-truecolour] [-depth <d>]\n"
               "              [-passwd <passwd-file>]\n"
               "              [-period <ms>] [-delay <ms>]\n"
               "              [-debug]\n"
               "              [-kdelay <msec>] [-krate <n-per-second>]\n"
               "              [-pnmfifo <path>] [-pnmcache <size>{k|M}]\n"
               "\n",
        pszVersion, config.programName.c_str());
    exit(1);
}

int readCacheSize(const SessionConfig& config, const char* text)
{
    if (*text == '\0') {
        usage(config);
    }
    long size = strtol(text, nullptr, 10);
    long multiplier = 1;
    switch (text[strlen(text) - 1]) {
    case 'k':
    case 'K':
        multiplier = 1024;
        break;
    case 'm':
    case 'M':
        multiplier = 1048576;
        break;
    }
    // The setting is an int: a larger size saturates instead of overflowing on the way.
    const long limit = INT_MAX / multiplier;
    return static_cast<int>(std::clamp(size, -limit, limit) * multiplier);
}

// An encoding option: appends to the explicit list and stops the automatic entry. The list
// holds rfbMaxEncodings; an option past that is ignored as a whole.
void requestEncoding(SessionConfig& o, uint32_t encoding, bool* automaticEntry)
{
    if (o.explicitEncodings.size() == rfbMaxEncodings) {
        return;
    }
    o.explicitEncodings.push_back(encoding);
    if (automaticEntry) {
        *automaticEntry = false;
    }
}

struct Cursor {
    const SessionConfig& config;
    int argc;
    char** argv;
    int i;

    bool more() const { return i < argc; }
    // The argument of the current option; a missing one is a usage error.
    const char* argument()
    {
        if (i + 1 >= argc) {
            usage(config);
        }
        return argv[++i];
    }
};

void applyListen(SessionConfig& o, Cursor& args)
{
    o.listenSpecified = true;
    if (args.i + 1 < args.argc) {
        // In 64 bits, so that any number wraps like a port instead of overflowing.
        const int64_t n = readNumber(args.argv[++args.i]);
        o.listenPort = static_cast<int>(n + 5500);
        o.flashPort = static_cast<int>(n + 5400);
    }
}

// Applies the option at the cursor to o, consuming its argument; false when no option matches.
bool applyOption(SessionConfig& o, Cursor& args)
{
    const char* option = args.argv[args.i];
    auto is = [option](const char* name) { return strcmp(option, name) == 0; };

    if (is("-display")) {
        o.displayname = args.argument();
    } else if (is("-listen")) {
        applyListen(o, args);
    } else if (is("-shared")) {
        o.shareDesktop = true;
    } else if (is("-rre")) {
        requestEncoding(o, rfbEncodingRRE, &o.addRRE);
    } else if (is("-corre")) {
        requestEncoding(o, rfbEncodingCoRRE, &o.addCoRRE);
    } else if (is("-hextile")) {
        requestEncoding(o, rfbEncodingHextile, &o.addHextile);
    } else if (is("-copyrect")) {
        requestEncoding(o, rfbEncodingCopyRect, &o.addCopyRect);
    } else if (is("-raw")) {
        requestEncoding(o, rfbEncodingRaw, nullptr);
    } else if (is("-norre")) {
        o.addRRE = false;
    } else if (is("-nocorre")) {
        o.addCoRRE = false;
    } else if (is("-nohextile")) {
        o.addHextile = false;
    } else if (is("-nocopyrect")) {
        o.addCopyRect = false;
    } else if (is("-bgr233")) {
        o.useBGR233 = true;
    } else if (is("-owncmap")) {
        o.forceOwnCmap = true;
    } else if (is("-truecolour")) {
        o.forcetruecolour = true;
    } else if (is("-depth")) {
        o.requestedDepth = readNumber(args.argument());
    } else if (is("-passwd")) {
        o.passwdFile = args.argument();
    } else if (is("-outlinesolid")) {
        o.outlineSolid = true;
    } else if (is("-period")) {
        o.updateRequestPeriodms = readNumber(args.argument());
    } else if (is("-delay")) {
        o.delay = readNumber(args.argument());
    } else if (is("-debug")) {
        o.debug = true;
    } else if (is("-kdelay")) {
        o.kbdDelay = readNumber(args.argument());
    } else if (is("-krate")) {
        o.kbdRate = readNumber(args.argument());
    } else if (is("-pnmfifo")) {
        o.pnmFifo = args.argument();
    } else if (is("-pnmcache")) {
        o.pnmCacheSize = readCacheSize(o, args.argument());
    } else if (is("-shmid")) {
        o.shmId = readNumber(args.argument());
    } else if (is("-m")) {
        args.argument(); // the keymap: the main window applies it itself
    } else {
        return false;
    }
    return true;
}

// The server argument's target, an empty one when it is unusable, saying on stderr what is
// wrong with it.
ServerNameFault takeServer(
    const SessionConfig& config, const char* server, bool bMoreFollow, ConnectTarget& target)
{
    ServerAddress address;
    std::string problem = "more than one server given";
    const ServerNameFault found
        = bMoreFollow ? ServerNameFault::kUnusable : parseServerName(server, address, problem);
    if (found != ServerNameFault::kNone) {
        Reporter(config.programName).say("%s\n", problem.c_str());
    }
    target.hostname = address.host;
    target.port = address.port;
    return found;
}

} // namespace

bool targetForServerName(const std::string& name, ConnectTarget& target, std::string& problem)
{
    ServerAddress address;
    if (parseServerName(name.c_str(), address, problem) != ServerNameFault::kNone)
        return false;
    target = { address.host, address.port, name };
    return true;
}

ViewerArguments processArgs(int argc, char** argv)
{
    ViewerArguments parsed;
    SessionConfig& o = parsed.config;
    o.programName = argv[0];
    Cursor args { o, argc, argv, 1 };
    for (; args.more() && args.argv[args.i][0] == '-'; ++args.i) {
        if (!applyOption(o, args)) {
            usage(o);
        }
    }

    if (o.listenSpecified) {
        if (o.listenPort == 0) {
            printError("listen not implemented for this viewer\n");
        }
        return parsed;
    }

    parsed.serverGiven = args.more();
    const char* server = args.more() ? argv[args.i] : nullptr;
    parsed.target.pszServer = server ? server : "";
    // The exit comes after takeServer has let go of its strings.
    if (takeServer(o, server, args.i < argc - 1, parsed.target) == ServerNameFault::kMalformed) {
        exit(1);
    }
    return parsed;
}
