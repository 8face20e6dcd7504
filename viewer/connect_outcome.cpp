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

std::string systemReason(int error)
{
    // A blocking socket gives EAGAIN (or EINPROGRESS for connect) when its time-out expired.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS)
        error = ETIMEDOUT;
    return std::strerror(error);
}
