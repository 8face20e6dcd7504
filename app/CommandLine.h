// The trevalo program's command line, checked before any display is opened, so that a usage
// error never needs one: the viewer options and the server (processArgs), and the keymap that
// "-m" names. Runs once, from main, on the thread that then runs the framework.
#pragma once

#include "session.h"

// Parses the command line. A usage error, a server argument that is not host:display by the
// rules every server name follows (or more than one), or a keymap name that no keymap has, ends
// the process with status 1 after saying what is wrong.
ViewerArguments checkCommandLine(int argc, char** argv);
