/*
 * Resets viewer state by running the option reset, then the transport reset.
 */
#include "viewer_settings.h"

#include "args.h"
#include "sockets.h"

void resetViewerSettings()
{
    resetViewerOptions();
    resetTransportSettings();
}
