#include "connect_outcome.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

thread_local ConnectOutcome outcome;

} // namespace

void beginConnectOutcome()
{
    outcome = {};
}

void noteConnectFailure(ConnectFailure failure, std::string reason)
{
    if (outcome.failure != ConnectFailure::None)
        return;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
}

ConnectOutcome currentConnectOutcome()
{
    return outcome;
}

const char* securityTypeName(unsigned type)
{
    // The RFB security types of the registry that servers offer in practice.
    switch (type) {
    case 5:
        return "RA2";
    case 6:
        return "RA2ne";
    case 16:
        return "Tight";
    case 17:
        return "Ultra";
    case 18:
        return "TLS";
    case 19:
        return "VeNCrypt/TLS";
    case 20:
        return "SASL";
    case 22:
        return "xvp";
    case 30:
        return "Apple Remote Desktop";
    default:
        return "";
    }
}

std::string systemReason(int error)
{
    // A blocking socket gives EAGAIN (or EINPROGRESS for connect) when its time-out expired.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS)
        error = ETIMEDOUT;
    return std::strerror(error);
}
