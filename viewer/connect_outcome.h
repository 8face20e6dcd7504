// How a connection attempt ended, for a user who cannot see standard error: a class of failure
// and the reason in plain words (the system's, or the server's own when it gave one). The
// set-up notes the first failure of an attempt where it happens, beside its diagnostic; the
// record belongs to the thread that connects.
#pragma once

#include <string>

enum class ConnectFailure {
    None, // connected and set up
    Unreachable, // name lookup or TCP connect failed; reason: the system's
    NotVnc, // no valid RFB answer; reason: what it did instead
    Refused, // the server sent a failure reason; reason: the server's text
    WrongPassword, // VNC Authentication failed; reason: the server's verdict
    NoPassword, // the server wants a password and none could be had
    UnsupportedSecurity, // reason: the type's name and number
    Untrusted, // TLS could not be set up, or its certificate is not trusted; reason: which
    Cancelled, // stopped on purpose: no notice, no diagnostics
};

struct ConnectOutcome {
    ConnectFailure failure = ConnectFailure::None;
    std::string reason;
};

// Starts a new attempt's record on the calling thread.
void beginConnectOutcome();
// Notes a failure of the current attempt; the first noted failure stands.
void noteConnectFailure(ConnectFailure failure, std::string reason);
// The current attempt's record.
ConnectOutcome currentConnectOutcome();

// The system's description of errno value error, as a notice shows it ("Connection refused").
std::string systemReason(int error);
