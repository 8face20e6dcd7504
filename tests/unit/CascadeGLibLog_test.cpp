#include "CascadeGLibLog.h"
#include "stream_sinks.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

TEST(CascadeGLibLog, TakesGLibsLinesWithoutWaitingOnAFullStandardErrorAndKeepsTheirForm)
{
    PipeSink sink;
    ASSERT_GE(dup2(sink.fd(), STDERR_FILENO), 0);
    const size_t filled = sink.fill();
    CascadeRouteGLibLog();
    g_printerr("first\n");
    g_warning("Ignoring %s", "the stored password");
    g_debug("not asked for");
    g_printerr("last\n");
    const std::string output = sink.readUntil("last\n").substr(filled);
    EXPECT_THAT(output, StartsWith("first\n\n** (process:"));
    EXPECT_THAT(output, HasSubstr("): WARNING **: "));
    EXPECT_THAT(output, EndsWith(": Ignoring the stored password\nlast\n"));
    EXPECT_THAT(output, Not(HasSubstr("not asked for")));
}

} // namespace
