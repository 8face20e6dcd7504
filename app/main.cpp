// The trevalo program: shows the remote desktop on the television output.
#include "CommandLine.h"
#include "TrevaloApp.h"
#include "deskfeed.h"

namespace {

// Before the application is built: a quit signal at any moment only sets the quit flag, which
// the run loop then honours with the orderly stop and status 0.
const bool quitSignalsCaught = (deskfeed_catch_quit_signals(), true);

} // namespace

TrevaloApp app;

int main(int argc, char** argv)
{
    g_ppszArgs = argv;
    g_ciArgs = argc;
    checkCommandLine(argc, argv);
    return app.Run(argc, argv);
}
