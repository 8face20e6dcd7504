// What the TV says about connecting, in plain words and with the server's name: one notice for
// each way an attempt can end, and the reconnect schedule. No windows here, only the words.
#pragma once

#include "NoticeWindow.h"
#include "session.h"

#include <chrono>
#include <string>
#include <vector>

// The hints: which keys a notice takes and what they do.
inline constexpr const char* kHintCancel = "Back: cancel";
inline constexpr const char* kHintPick = "Select or Back: choose a server";
inline constexpr const char* kHintReconnect = "Select: try now     Back: choose a server";

NoticeWindow::Content connectingNotice(const std::string& server);
// The notice for a failed attempt (any class but None and Cancelled).
NoticeWindow::Content failureNotice(const ConnectOutcome& outcome, const std::string& server);
NoticeWindow::Content reconnectingNotice(const std::string& server);
NoticeWindow::Content tooLargeNotice(
    const std::string& server, unsigned width, unsigned height, unsigned maxSide);
NoticeWindow::Content noServerNotice();
NoticeWindow::Content settingsNotice(const std::string& problem);
// Settings that could not be used (each line says which and what is done instead).
NoticeWindow::Content settingMistakesNotice(const std::vector<std::string>& mistakes);
// What was not kept of what the user asked to keep: what (e.g. "The password for NAME") and
// the store's words.
NoticeWindow::Content notSavedCue(const std::string& what, const std::string& problem);

// Whether reconnecting goes on after an attempt that ended so: a server that is away or busy
// may come back; a password or a security type will not change by waiting.
bool worthRetrying(ConnectFailure failure);
// The wait before reconnect try number tries (0 for the first), counted from the start of the
// try before it (or the loss, for the first), of which elapsed has passed: 1, 2, 4 ... s after
// it, at most 30 s; none when the try before took longer than that (a dead link's time-out).
std::chrono::milliseconds reconnectDelay(unsigned tries, std::chrono::milliseconds elapsed);
