#include "system_reason.h"

#include <cerrno>
#include <cstring>

std::string systemReason(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS)
        error = ETIMEDOUT;
    return std::strerror(error);
}
