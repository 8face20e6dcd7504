// The trevalo program: shows the remote desktop on the television output.
#include "CommandLine.h"
#include "TrevaloApp.h"

TrevaloApp app;

int main(int argc, char** argv)
{
    g_ppszArgs = argv;
    g_ciArgs = argc;
    checkCommandLine(argc, argv);
    return app.Run(argc, argv);
}
