// The trevalo program: shows the remote desktop on the television output.
#include "TrevaloApp.h"

TrevaloApp app;

int main(int argc, char** argv)
{
    g_ppszArgs = argv;
    g_ciArgs = argc;
    return app.Run(argc, argv);
}
