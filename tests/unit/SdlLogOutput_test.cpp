#include "SdlLogOutput.h"
#include "stream_sinks.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(SdlLogOutput, TakesSdlsMessagesWithoutWaitingOnAFullStandardErrorAndKeepsTheirForm)
{
    PipeSink sink;
    ASSERT_GE(dup2(sink.fd(), STDERR_FILENO), 0);
    const size_t filled = sink.fill();
    RouteSdlLogToStreams();
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "first");
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "no %s", "display");
    SDL_Log("last");
    EXPECT_EQ(
        sink.readUntil("last\n").substr(filled), "WARN: first\nERROR: no display\nINFO: last\n");
}

} // namespace
