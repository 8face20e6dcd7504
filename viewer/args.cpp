#include "args.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* programName = "trevalo";
char hostname[hostnameSize] = "";
int port = 0;
const char* pszServer = nullptr;

bool shareDesktop = true;
const char* passwdFile = nullptr;
bool listenSpecified = false;
int listenPort = 0;
int flashPort = 0;

uint32_t explicitEncodings[rfbMaxEncodings];
int nExplicitEncodings = 0;
bool addCopyRect = true;
bool addRRE = true;
bool addCoRRE = true;
bool addHextile = true;
int shmId = -1;
ZrleChoice zrleChoice = ZrleChoice::Auto;

const char* displayname = nullptr;
bool useBGR233 = false;
bool forceOwnCmap = false;
bool forcetruecolour = false;
bool outlineSolid = false;
bool debug = false;
int requestedDepth = 0;
int updateRequestPeriodms = 0;
int delay = 0;
int kbdDelay = 250;
int kbdRate = 30;
const char* pnmFifo = nullptr;
int pnmCacheSize = 8388608;
const char* pszVersion = "1.2";

namespace {

// The target when the host argument is missing or malformed: the connection then fails and the
// user may pick a stored server.
constexpr const char* fallbackServer = "invalidservername:1";

// The standard text-to-long conversion; false when the text holds no digits.
bool readDecimal(const char* text, int* value)
{
    char* end = nullptr;
    long number = strtol(text, &end, 10);
    *value = static_cast<int>(number);
    return end != text;
}

int readNumber(const char* text)
{
    int value = 0;
    readDecimal(text, &value);
    return value;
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

// Splits "host:number" into hostname and port; false when the text has another form. A host
// part that does not fit hostname ends the process, since cutting it would name another host.
bool parseServer(const char* server)
{
    const char* colon = strchr(server, ':');
    int number = 0;
    if (!colon || colon == server || !readDecimal(colon + 1, &number)) {
        return false;
    }
    size_t hostLength = static_cast<size_t>(colon - server);
    if (hostLength >= hostnameSize) {
        fprintf(stderr, "%s: host name too long (%zu characters, at most %d)\n", programName,
            hostLength, hostnameSize - 1);
        exit(1);
    }
    memcpy(hostname, server, hostLength);
    hostname[hostLength] = '\0';
    port = number;
    return true;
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
    if (args.i != argc - 1 || !parseServer(pszServer)) {
        parseServer(fallbackServer);
    }
    if (port < 100) {
        port += 5900;
    }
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
