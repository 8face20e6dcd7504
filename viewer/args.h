// Viewer options and the connection target, parsed from the command line once, on the
// framework's thread, before any connection; only read afterwards.
#pragma once

#include "rfbproto.h"
#include "zrle_choice.h"

#include <cstdint>

constexpr int hostnameSize = 256; // at most 255 characters plus the terminator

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

// Set by the program from its settings before connecting; the engine never reads the store.
extern ZrleChoice zrleChoice;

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

// Parses options and the host:display argument into the settings above. Usage errors print the
// usage text and end the process with status 1.
void processArgs(int argc, char** argv);
[[noreturn]] void usage();
