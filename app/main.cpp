// The trevalo program: shows the remote desktop on the television output.
#include "CommandLine.h"
#include "TrevaloApp.h"
#include "session.h"

#include <sys/prctl.h>

namespace {

// First of all: no core dump and no other user's debugger, since the process comes to hold
// passwords.
const bool notDumpable = (prctl(PR_SET_DUMPABLE, 0), true);

// Before the application is built: a quit signal at any moment only sets the quit flag, which
// the run loop then honours with the orderly stop and status 0.
const bool quitSignalsCaught = (deskfeed_catch_quit_signals(), true);

} // namespace

TrevaloApp app;

int main(int argc, char** argv)
{
    app.setCommandLine(checkCommandLine(argc, argv), argc, argv);
    return app.Run(argc, argv);
}
