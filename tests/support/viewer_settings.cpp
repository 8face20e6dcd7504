#include "viewer_settings.h"

#include "args.h"
#include "cursor.h"
#include "desktopsize.h"
#include "sockets.h"

void resetViewerSettings()
{
    resetViewerOptions();
    resetTransportSettings();
    deskfeed_set_resize_hook(nullptr);
    deskfeed_set_cursor_hook(nullptr);
}
