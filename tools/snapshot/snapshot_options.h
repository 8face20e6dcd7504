// The snapshot tool's own command-line options. They are long options, taken out of the argument
// vector before the rest (viewer options and host:display) reaches the engine's option parser.
#pragma once

#include <string>

struct SnapshotOptions {
    std::string outPath; // --out FILE.png, required
    int updates = 1; // --updates N: updates to handle before the picture may be taken
    int idleMs = 0; // --idle MS: quiet time after the Nth update; 0 stops right after it
    int timeoutSeconds = 10; // --timeout SECONDS: the whole run, connecting included
    // --fingerprint SHA256:...: a certificate that does not check is accepted with this one
    std::string fingerprint;
};

// Reads "--out FILE", "--updates N", "--idle MS", "--timeout SECONDS" and
// "--fingerprint SHA256:..." (also as "--name=value")
// wherever they stand, removes them from argv and lowers argc; argv[0] and every other entry
// keep their order. Returns an empty string on success, else a message saying what is wrong.
std::string takeSnapshotOptions(int& argc, char** argv, SnapshotOptions& options);

// The one-line usage text, without a line end.
std::string snapshotUsage();
