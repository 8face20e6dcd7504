// Viewer options and the connection target, parsed from the command line once, on the
// framework's thread, before any connection; only read afterwards.
#pragma once

#include "rfbproto.h"
#include "servername.h"

#include <cstdint>

extern const char* programName;
extern char hostname[hostnameSize];
extern int port;
extern const char* pszServer; // the server text, key of the stored-password lookup

extern bool shareDesktop;
extern const char* passwdFile;
extern bool listenSpecified;
extern int listenPort;
extern int flashPort;

extern uint32_t explicitEncodings[rfbMaxEncodings];
extern int nExplicitEncodings;
extern bool addCopyRect;
extern bool addRRE;
extern bool addCoRRE;
extern bool addHextile;
extern int shmId;

extern const char* displayname;
extern bool useBGR233;
extern bool forceOwnCmap;
extern bool forcetruecolour;
extern bool outlineSolid;
extern bool debug;
extern int requestedDepth;
extern int updateRequestPeriodms;
extern int delay;
extern int kbdDelay;
extern int kbdRate;
extern const char* pnmFifo;
extern int pnmCacheSize;
extern const char* pszVersion;

// Which RFB version the set-up speaks: Auto speaks 3.3 and connects again once with 3.8 when a
// newer server refuses 3.3; Rfb33 never retries; Rfb38 speaks 3.7 or 3.8 from the start.
enum class ProtocolChoice { Auto, Rfb33, Rfb38 };
extern ProtocolChoice protocolChoice;
// "auto", "3.3" or "3.8" into *choice; false for anything else, leaving *choice alone.
bool parseProtocolChoice(const char* text, ProtocolChoice* choice);
// The stored setting protocol (empty or null when there is none) into protocolChoice; a value
// that is not understood is reported and auto is kept.
void applyProtocolSetting(const char* value);

// Whether a session must be encrypted: Tls refuses every other one and speaks 3.7 or 3.8 from
// the start, whatever the protocol setting says.
enum class SecurityChoice { Any, Tls };
extern SecurityChoice securityChoice;
// The stored setting security ("any" or "tls"; empty or null when there is none) into
// securityChoice; a value that is not understood is reported and tls is kept, the safer one.
void applySecuritySetting(const char* value);

// Where ZRLE goes in the encoding list: first on connections to another machine (Auto), first
// on every connection (Always), or nowhere (Never). Set by the program from its settings before
// connecting; the engine never reads the store.
enum class ZrleChoice { Auto, Always, Never };
extern ZrleChoice zrleChoice;
// "auto", "true" or "false" into *choice; false for anything else, leaving *choice alone.
bool parseZrleChoice(const char* text, ZrleChoice* choice);
// The stored setting zrle (empty or null when there is none) into zrleChoice; a value that is
// not understood is reported and auto is kept.
void applyZrleSetting(const char* value);

// Where Tight goes in the encoding list, ahead of ZRLE: first on connections to another machine
// (Auto), first on every connection (Always), or nowhere (Never). Set like zrleChoice.
enum class TightChoice { Auto, Always, Never };
extern TightChoice tightChoice;
// "auto", "true" or "false" into *choice; false for anything else, leaving *choice alone.
bool parseTightChoice(const char* text, TightChoice* choice);
// The stored setting tight (empty or null when there is none) into tightChoice; a value that is
// not understood is reported and auto is kept.
void applyTightSetting(const char* value);

// The JPEG quality offered with Tight: Auto follows the throughput measured on the connection,
// Lossless offers none (so no JPEG comes), Fixed offers level (0 to 9). Set like zrleChoice.
struct QualityChoice {
    enum class Kind { Auto, Lossless, Fixed };
    Kind kind = Kind::Auto;
    int level = 0;
    bool operator==(const QualityChoice&) const = default;
};
extern QualityChoice qualityChoice;
// "auto", "lossless" or a level from "0" to "9" into *choice; false for anything else, leaving
// *choice alone.
bool parseQualityChoice(const char* text, QualityChoice* choice);
// The stored setting quality (empty or null when there is none) into qualityChoice; a value that
// is not understood is reported and auto is kept.
void applyQualitySetting(const char* value);

// Puts every option above and the connection target back to its value before parsing: so that
// one process, such as a test program, can parse more than one command line.
void resetViewerOptions();

// Parses options and the host:display argument into the settings above. Usage errors print the
// usage text and end the process with status 1, as does a malformed display or port (with its
// own message). A missing or unusable server is named on stderr and leaves hostname empty, so
// that connecting fails at once and the user may pick a stored server.
void processArgs(int argc, char** argv);
[[noreturn]] void usage();

// Makes address the connection target (hostname and port).
void setConnectionTarget(const ServerAddress& address);
