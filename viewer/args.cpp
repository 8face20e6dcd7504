#include "args.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

const char* programName;
char hostname[hostnameSize];
int port;
const char* pszServer;

bool shareDesktop;
const char* passwdFile;
bool listenSpecified;
int listenPort;
int flashPort;

uint32_t explicitEncodings[rfbMaxEncodings];
int nExplicitEncodings;
bool addCopyRect;
bool addRRE;
bool addCoRRE;
bool addHextile;
int shmId;

const char* displayname;
bool useBGR233;
bool forceOwnCmap;
bool forcetruecolour;
bool outlineSolid;
bool debug;
int requestedDepth;
int updateRequestPeriodms;
int delay;
int kbdDelay;
int kbdRate;
const char* pnmFifo;
int pnmCacheSize;
const char* pszVersion = "1.2";
ProtocolChoice protocolChoice;
SecurityChoice securityChoice;
ZrleChoice zrleChoice;
TightChoice tightChoice;
QualityChoice qualityChoice;

void resetViewerOptions()
{
    programName = "trevalo";
    hostname[0] = '\0';
    port = 0;
    pszServer = nullptr;
    shareDesktop = true;
    passwdFile = nullptr;
    listenSpecified = false;
    listenPort = 0;
    flashPort = 0;
    nExplicitEncodings = 0;
    addCopyRect = true;
    addRRE = true;
    addCoRRE = true;
    addHextile = true;
    shmId = -1;
    displayname = nullptr;
    useBGR233 = false;
    forceOwnCmap = false;
    forcetruecolour = false;
    outlineSolid = false;
    debug = false;
    requestedDepth = 0;
    updateRequestPeriodms = 0;
    delay = 0;
    kbdDelay = 250;
    kbdRate = 30;
    pnmFifo = nullptr;
    pnmCacheSize = 8388608;
    protocolChoice = ProtocolChoice::Auto;
    securityChoice = SecurityChoice::Any;
    zrleChoice = ZrleChoice::Auto;
    tightChoice = TightChoice::Auto;
    qualityChoice = {};
}

namespace {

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
void applySetting(const char* key, const char* value, bool (*parse)(const char*, Choice*),
    const char* accepted, Choice* choice)
{
    *choice = Choice {};
    if (value && *value && !parse(value, choice))
        fprintf(stderr, "%s: setting %s = \"%s\" is not usable (%s), using auto\n", programName,
            key, value, accepted);
}

} // namespace

void applyProtocolSetting(const char* value)
{
    applySetting("protocol", value, parseProtocolChoice, "auto, 3.3 or 3.8", &protocolChoice);
}

void applySecuritySetting(const char* value)
{
    securityChoice = SecurityChoice::Any;
    if (!value || !*value || strcmp(value, "any") == 0)
        return;
    if (strcmp(value, "tls") != 0)
        fprintf(stderr, "%s: setting security = \"%s\" is not usable (any or tls), using tls\n",
            programName, value);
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

void applyZrleSetting(const char* value)
{
    applySetting("zrle", value, parseZrleChoice, "auto, true or false", &zrleChoice);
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

void applyTightSetting(const char* value)
{
    applySetting("tight", value, parseTightChoice, "auto, true or false", &tightChoice);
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

void applyQualitySetting(const char* value)
{
    applySetting("quality", value, parseQualityChoice, "auto, lossless or 0 to 9", &qualityChoice);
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

// The options start at their defaults, which resetViewerOptions alone states.
[[maybe_unused]] const bool optionsAtDefaults = (resetViewerOptions(), true);

// The standard text-to-long conversion: text without digits gives 0.
int readNumber(const char* text)
{
    return static_cast<int>(strtol(text, nullptr, 10));
}

int readCacheSize(const char* text)
{
    if (*text == '\0') {
        usage();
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
void requestEncoding(uint32_t encoding, bool* automaticEntry)
{
    if (nExplicitEncodings == rfbMaxEncodings) {
        return;
    }
    explicitEncodings[nExplicitEncodings++] = encoding;
    if (automaticEntry) {
        *automaticEntry = false;
    }
}

struct Cursor {
    int argc;
    char** argv;
    int i;

    bool more() const { return i < argc; }
    // The argument of the current option; a missing one is a usage error.
    const char* argument()
    {
        if (i + 1 >= argc) {
            usage();
        }
        return argv[++i];
    }
};

void applyListen(Cursor& args)
{
    listenSpecified = true;
    if (args.i + 1 < args.argc) {
        // In 64 bits, so that any number wraps like a port instead of overflowing.
        const int64_t n = readNumber(args.argv[++args.i]);
        listenPort = static_cast<int>(n + 5500);
        flashPort = static_cast<int>(n + 5400);
    }
}

// Applies the option at the cursor, consuming its argument; false when no option matches.
bool applyOption(Cursor& args)
{
    const char* option = args.argv[args.i];
    auto is = [option](const char* name) { return strcmp(option, name) == 0; };

    if (is("-display")) {
        displayname = args.argument();
    } else if (is("-listen")) {
        applyListen(args);
    } else if (is("-shared")) {
        shareDesktop = true;
    } else if (is("-rre")) {
        requestEncoding(rfbEncodingRRE, &addRRE);
    } else if (is("-corre")) {
        requestEncoding(rfbEncodingCoRRE, &addCoRRE);
    } else if (is("-hextile")) {
        requestEncoding(rfbEncodingHextile, &addHextile);
    } else if (is("-copyrect")) {
        requestEncoding(rfbEncodingCopyRect, &addCopyRect);
    } else if (is("-raw")) {
        requestEncoding(rfbEncodingRaw, nullptr);
    } else if (is("-norre")) {
        addRRE = false;
    } else if (is("-nocorre")) {
        addCoRRE = false;
    } else if (is("-nohextile")) {
        addHextile = false;
    } else if (is("-nocopyrect")) {
        addCopyRect = false;
    } else if (is("-bgr233")) {
        useBGR233 = true;
    } else if (is("-owncmap")) {
        forceOwnCmap = true;
    } else if (is("-truecolour")) {
        forcetruecolour = true;
    } else if (is("-depth")) {
        requestedDepth = readNumber(args.argument());
    } else if (is("-passwd")) {
        passwdFile = args.argument();
    } else if (is("-outlinesolid")) {
        outlineSolid = true;
    } else if (is("-period")) {
        updateRequestPeriodms = readNumber(args.argument());
    } else if (is("-delay")) {
        delay = readNumber(args.argument());
    } else if (is("-debug")) {
        debug = true;
    } else if (is("-kdelay")) {
        kbdDelay = readNumber(args.argument());
    } else if (is("-krate")) {
        kbdRate = readNumber(args.argument());
    } else if (is("-pnmfifo")) {
        pnmFifo = args.argument();
    } else if (is("-pnmcache")) {
        pnmCacheSize = readCacheSize(args.argument());
    } else if (is("-shmid")) {
        shmId = readNumber(args.argument());
    } else if (is("-m")) {
        args.argument(); // the keymap: the main window applies it itself
    } else {
        return false;
    }
    return true;
}

// Makes the server argument the connection target, an empty one when it is unusable, and says
// on stderr what is wrong with it.
ServerNameFault takeServer(const char* server, bool bMoreFollow)
{
    ServerAddress address;
    std::string problem = "more than one server given";
    const ServerNameFault found
        = bMoreFollow ? ServerNameFault::kUnusable : parseServerName(server, address, problem);
    if (found != ServerNameFault::kNone) {
        fprintf(stderr, "%s: %s\n", programName, problem.c_str());
    }
    setConnectionTarget(address);
    return found;
}

} // namespace

void processArgs(int argc, char** argv)
{
    programName = argv[0];
    Cursor args { argc, argv, 1 };
    for (; args.more() && args.argv[args.i][0] == '-'; ++args.i) {
        if (!applyOption(args)) {
            usage();
        }
    }

    if (listenSpecified) {
        if (listenPort == 0) {
            fprintf(stderr, "listen not implemented for this viewer\n");
        }
        return;
    }

    pszServer = args.more() ? argv[args.i] : nullptr;
    // The exit comes after takeServer has let go of its strings.
    if (takeServer(pszServer, args.i < argc - 1) == ServerNameFault::kMalformed) {
        exit(1);
    }
}

void setConnectionTarget(const ServerAddress& address)
{
    const size_t length = std::min(address.host.size(), sizeof hostname - 1);
    memcpy(hostname, address.host.data(), length);
    hostname[length] = '\0';
    port = address.port;
}

void usage()
{
    fprintf(stderr,
        "Trevalo %s\n"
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
        pszVersion, programName);
    exit(1);
}
