#include "SdlLogOutput.h"

#include "output_streams.h"

#include <SDL.h>

namespace {

const char* priorityName(SDL_LogPriority priority)
{
    switch (priority) {
    case SDL_LOG_PRIORITY_VERBOSE:
        return "VERBOSE";
    case SDL_LOG_PRIORITY_DEBUG:
        return "DEBUG";
    case SDL_LOG_PRIORITY_INFO:
        return "INFO";
    case SDL_LOG_PRIORITY_WARN:
        return "WARN";
    case SDL_LOG_PRIORITY_ERROR:
        return "ERROR";
    default:
        return "CRITICAL";
    }
}

void writeToStreams(void*, int, SDL_LogPriority priority, const char* message)
{
    OutputStreams::standard().print(
        StandardStream::Error, "%s: %s\n", priorityName(priority), message);
}

} // namespace

void RouteSdlLogToStreams()
{
    SDL_LogSetOutputFunction(writeToStreams, nullptr);
}
