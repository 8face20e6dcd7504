// The trevalo program: shows the remote desktop on the television output.
#include "CommandLine.h"
#include "TrevaloApp.h"
#include "session.h"

namespace {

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
