// The outbox: what any thread puts in goes out whole and in order, ahead of what the session's
// own thread writes after it, and a session let go of writes what waits before it closes.
#include "outbox.h"
#include "reporter.h"
#include "stream.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class OutboxTest : public testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        stream.open(fds[0]);
        peer = fds[1];
    }
    void TearDown() override
    {
        stream.close();
        close(peer);
    }

    // What the peer has received, once n bytes have come.
    std::string received(size_t n)
    {
        std::string bytes;
        char chunk[256];
        while (bytes.size() < n) {
            const ssize_t got = recv(peer, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            bytes.append(chunk, size_t(got));
        }
        return bytes;
    }

    Reporter report { "trevalo" };
    Stream stream { report };
    int peer = -1;
};

TEST_F(OutboxTest, WhatWasPutGoesOutFirstAndInOrder)
{
    Outbox outbox(stream);
    outbox.put("pointer", 7); // before the writer runs, as the window's first pointer event
    outbox.start();
    std::vector<std::thread> putters;
    for (char c : std::string("abcd"))
        putters.emplace_back([&outbox, c] {
            const std::string message(5, c);
            outbox.put(message.data(), message.size());
        });
    for (std::thread& putter : putters)
        putter.join();
    ASSERT_TRUE(outbox.write("request", 7));
    const std::string bytes = received(7 + 4 * 5 + 7);
    EXPECT_EQ(bytes.substr(0, 7), "pointer");
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "request");
    // Each message whole, whatever order the threads came in.
    for (size_t at = 7; at < 27; at += 5)
        EXPECT_EQ(bytes.substr(at, 5), std::string(5, bytes[at])) << bytes;
}

TEST_F(OutboxTest, DrainWaitsForWhatWaitsAndStopDropsIt)
{
    Outbox outbox(stream);
    EXPECT_FALSE(outbox.drain(10ms)) << "with no writer nothing would go";
    outbox.start();
    outbox.put("last presses", 12);
    EXPECT_TRUE(outbox.drain(1s));
    EXPECT_EQ(received(12), "last presses");
    outbox.stop();
    outbox.put("after the stop", 14);
    EXPECT_TRUE(outbox.drain(10ms));
    shutdown(stream.socket(), SHUT_WR);
    EXPECT_EQ(received(1), "") << "nothing goes out after a stop";
}

} // namespace
