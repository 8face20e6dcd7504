#include "password_request.h"

#include "deskfeed.h"
#include "sockets.h"

#include <utility>

namespace {

PasswordRequest passwordRequest;

} // namespace

void SetPasswordRequest(PasswordRequest request)
{
    passwordRequest = std::move(request);
}

bool RequestPassword(const char* server, char* buf, size_t size)
{
    return passwordRequest && passwordRequest(server, buf, size);
}

bool PasswordRequestGivenUp()
{
    return quit_requested.load() || ConnectionAborted();
}
