// The reconnect schedule: each wait counts from the start of the try before it, so that a try
// that timed out against a dead link is followed at once, not 30 s later.
#include "ConnectNotices.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ReconnectDelayTest, CountsFromTheStartOfTheTryBefore)
{
    struct Case {
        unsigned tries;
        std::chrono::milliseconds elapsed, wait;
    };
    for (const Case& c : {
             Case { 0, 0ms, 1s }, // a server that refuses at once: 1, 2, 4 ... s
             Case { 1, 0ms, 2s },
             Case { 4, 0ms, 16s },
             Case { 5, 0ms, 30s },
             Case { 40, 0ms, 30s },
             Case { 5, 10s, 20s }, // part of the wait went in the try itself
             Case { 5, 30s, 0ms }, // a dead link's time-out: the next try at once
             Case { 6, 61s, 0ms },
         }) {
        SCOPED_TRACE("try " + std::to_string(c.tries) + " after "
            + std::to_string(c.elapsed.count()) + " ms");
        EXPECT_EQ(reconnectDelay(c.tries, c.elapsed), c.wait);
    }
}

} // namespace
