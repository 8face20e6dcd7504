#include "ConnectNotices.h"

#include <algorithm>
#include <cctype>

namespace {

NoticeWindow::Content failure(std::string title, std::string text)
{
    return { std::move(title), std::move(text), kHintPick, false };
}

// The system's reason as a sentence.
std::string sentence(std::string text)
{
    if (text.empty())
        return text;
    if (text.back() != '.')
        text += '.';
    return text;
}

// The server's name as a notice shows it: a very long one keeps its start and its end, so that
// the panel fits the screen.
std::string shown(const std::string& server)
{
    constexpr size_t kMaxShown = 64;
    constexpr size_t kKept = kMaxShown / 2 - 1;
    if (server.size() <= kMaxShown)
        return server;
    return server.substr(0, kKept) + "\u2026" + server.substr(server.size() - kKept);
}

// A server's own words, which may run to a mebibyte, cut to what a panel holds.
std::string clipped(const std::string& words)
{
    constexpr size_t kMaxWords = 200;
    if (words.size() <= kMaxWords)
        return words;
    size_t end = kMaxWords;
    while (end > 0 && (uint8_t(words[end]) & 0xC0) == 0x80)
        --end; // not inside a character
    return words.substr(0, end) + "\u2026";
}

} // namespace

NoticeWindow::Content connectingNotice(const std::string& server)
{
    return { "Connecting to " + shown(server) + "\u2026", "", kHintCancel, true };
}

NoticeWindow::Content failureNotice(const ConnectOutcome& outcome, const std::string& server)
{
    switch (outcome.failure) {
    case ConnectFailure::Unreachable:
        return failure("Cannot reach " + shown(server), sentence(outcome.reason));
    case ConnectFailure::NotVnc:
        return failure(shown(server) + " is not a VNC server, or it turned Trevalo away",
            sentence(outcome.reason));
    case ConnectFailure::Silent:
        return failure(shown(server) + " does not answer", sentence(outcome.reason));
    case ConnectFailure::Refused:
        return failure(
            shown(server) + " refused the connection", "It says: " + clipped(outcome.reason));
    case ConnectFailure::WrongPassword:
        return failure("Wrong password for " + shown(server), outcome.reason);
    case ConnectFailure::NoPassword:
        return failure(shown(server) + " asks for a password",
            !outcome.reason.empty()
                ? outcome.reason
                : "None is stored for it. Store one with: trevalo-servers passwd " + shown(server));
    case ConnectFailure::UnsupportedSecurity:
        return failure(shown(server) + " asks for a security type Trevalo does not speak",
            sentence(outcome.reason));
    case ConnectFailure::Untrusted:
        return failure("No secure connection to " + shown(server), sentence(outcome.reason));
    case ConnectFailure::Downgraded:
        return failure(
            shown(server) + " no longer offers an encrypted connection", sentence(outcome.reason));
    case ConnectFailure::None:
    case ConnectFailure::Cancelled:
        break;
    }
    return failure("Cannot connect to " + shown(server), sentence(outcome.reason));
}

NoticeWindow::Content reconnectingNotice(const std::string& server)
{
    return { "Connection to " + shown(server) + " lost: reconnecting\u2026",
        "The picture comes back by itself when the server answers again.", kHintReconnect, true };
}

NoticeWindow::Content tooLargeNotice(
    const std::string& server, unsigned width, unsigned height, unsigned maxSide)
{
    return failure("The desktop of " + shown(server) + " is too large",
        "It is " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels; the scaler shows at most " + std::to_string(maxSide) + " x "
            + std::to_string(maxSide) + ".");
}

NoticeWindow::Content noServerNotice()
{
    return failure("No server connected", "");
}

NoticeWindow::Content settingsNotice(const std::string& problem)
{
    return { "The settings cannot be read", sentence(problem), "Select or Back: close", false };
}

NoticeWindow::Content settingMistakesNotice(const std::vector<std::string>& mistakes)
{
    std::string text;
    for (std::string mistake : mistakes) {
        if (!mistake.empty())
            mistake[0] = char(std::toupper(uint8_t(mistake[0])));
        text += (text.empty() ? "" : " ") + sentence(mistake);
    }
    return { mistakes.size() == 1 ? "A setting cannot be used" : "Some settings cannot be used",
        text, "Select or Back: close", false };
}

bool worthRetrying(ConnectFailure failure)
{
    switch (failure) {
    case ConnectFailure::Unreachable:
    case ConnectFailure::NotVnc:
    case ConnectFailure::Silent:
    case ConnectFailure::Refused:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds reconnectDelay(unsigned tries, std::chrono::milliseconds elapsed)
{
    constexpr unsigned kMaxSeconds = 30;
    const unsigned seconds = tries >= 5 ? kMaxSeconds : std::min(1u << tries, kMaxSeconds);
    return std::max(std::chrono::milliseconds(0), std::chrono::seconds(seconds) - elapsed);
}

NoticeWindow::Content notSavedCue(const std::string& what, const std::string& problem)
{
    return { "Not saved",
        sentence(what + " could not be saved" + (problem.empty() ? "" : ": " + problem)), "",
        false };
}
