#include "ConnectNotices.h"

#include <algorithm>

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

} // namespace

NoticeWindow::Content connectingNotice(const std::string& server)
{
    return { "Connecting to " + server + "\u2026", "", kHintCancel, true };
}

NoticeWindow::Content failureNotice(const ConnectOutcome& outcome, const std::string& server)
{
    switch (outcome.failure) {
    case ConnectFailure::Unreachable:
        return failure("Cannot reach " + server, sentence(outcome.reason));
    case ConnectFailure::NotVnc:
        return failure(
            server + " is not a VNC server, or it turned Trevalo away", sentence(outcome.reason));
    case ConnectFailure::Refused:
        return failure(server + " refused the connection", "It says: " + outcome.reason);
    case ConnectFailure::WrongPassword:
        return failure("Wrong password for " + server, outcome.reason);
    case ConnectFailure::NoPassword:
        return failure(server + " asks for a password",
            !outcome.reason.empty()
                ? outcome.reason
                : "None is stored for it. Store one with: trevalo-servers passwd " + server);
    case ConnectFailure::UnsupportedSecurity:
        return failure(server + " asks for a security type Trevalo does not speak",
            "It wants " + outcome.reason + ".");
    case ConnectFailure::None:
    case ConnectFailure::Cancelled:
        break;
    }
    return failure("Cannot connect to " + server, sentence(outcome.reason));
}

NoticeWindow::Content reconnectingNotice(const std::string& server)
{
    return { "Connection to " + server + " lost: reconnecting\u2026",
        "The picture comes back by itself when the server answers again.", kHintReconnect, true };
}

NoticeWindow::Content tooLargeNotice(
    const std::string& server, unsigned width, unsigned height, unsigned maxSide)
{
    return failure("The desktop of " + server + " is too large",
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

bool worthRetrying(ConnectFailure failure)
{
    switch (failure) {
    case ConnectFailure::Unreachable:
    case ConnectFailure::NotVnc:
    case ConnectFailure::Refused:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds reconnectDelay(unsigned tries)
{
    constexpr unsigned kMaxSeconds = 30;
    const unsigned seconds = tries >= 5 ? kMaxSeconds : std::min(1u << tries, kMaxSeconds);
    return std::chrono::seconds(seconds);
}
