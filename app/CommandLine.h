// The trevalo program's command line, checked before any display is opened, so that a usage
// error never needs one: the viewer options and the server (processArgs), the keymap that "-m"
// names, and "-kiosk", the application's own option (as the setting kiosk=true). Runs once,
// from main, on the thread that then runs the framework.
#pragma once

#include "session.h"

struct TrevaloArguments {
    ViewerArguments viewer;
    bool bKiosk = false; // "-kiosk" came
};

// Parses the command line. A usage error, a server argument that is not host:display by the
// rules every server name follows (or more than one), or a keymap name that no keymap has, ends
// the process with status 1 after saying what is wrong.
TrevaloArguments checkCommandLine(int argc, char** argv);
