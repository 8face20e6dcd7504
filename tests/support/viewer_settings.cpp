#include "viewer_settings.h"

#include "args.h"
#include "cursor.h"
#include "desktopsize.h"
#include "sockets.h"

void resetViewerSettings()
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
    zrleChoice = ZrleChoice::Auto;
    deskfeed_set_resize_hook(nullptr);
    deskfeed_set_cursor_hook(nullptr);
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
    errorMessageFromReadExact = true;
    setupTimeoutMs = 30000;
}
