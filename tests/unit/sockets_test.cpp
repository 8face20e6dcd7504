#include "fake_server.h"
#include "netns_pair.h"
#include "sockets.h"
#include "stream.h"

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The set-up time-out of a session's transfers, as the options give it by default.
constexpr int defaultTimeoutMs = SessionConfig().setupTimeoutMs;

// The count also takes in the entries . and .. and the descriptor opendir itself uses, so it means
// something only when compared with another call.
int openDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir)) {
        ++count;
    }
    closedir(dir);
    return count;
}

// A port on loopback with nothing listening: bound, never listened on, so nobody takes it.
struct UnusedPort {
    UnusedPort()
    {
        // Kept open until the destructor runs, so the port stays taken and a connection to it is
        // refused for as long as the object lives.
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the address is still 0, which lets the kernel pick a free one; getsockname
        // then tells which.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~UnusedPort() { close(fd); }
    int fd;
    int port;
};

// A connection's stream, as a session has one, and its socket.
class SocketsTest : public testing::Test {
protected:
    void TearDown() override { stream.close(); }

    int connectTo(const FakeServer& server, int timeoutMs = defaultTimeoutMs)
    {
        unsigned int addr = 0;
        EXPECT_TRUE(StringToIPAddr(server.host().c_str(), &addr));
        return ConnectToTcpAddr(stream, report, addr, server.port(), timeoutMs);
    }

    const Reporter report { "trevalo" };
    Stream stream { report };
    int sock = -1;
};

// Addresses are in network byte order, as inet_addr and htonl give them. The .invalid domain is
// reserved and never resolves, so the failing lookup does not depend on the network, and it must
// leave INADDR_NONE in addr.
TEST(StringToIPAddr, ConvertsDottedQuadsAndResolvesNames)
{
    unsigned int addr = 0;
    ASSERT_TRUE(StringToIPAddr("10.0.0.7", &addr));
    EXPECT_EQ(addr, inet_addr("10.0.0.7"));

    ASSERT_TRUE(StringToIPAddr("localhost", &addr));
    EXPECT_EQ(addr, htonl(INADDR_LOOPBACK));

    EXPECT_FALSE(StringToIPAddr("no-such-host.invalid", &addr));
    EXPECT_EQ(addr, INADDR_NONE);
}

TEST_F(SocketsTest, ReadsAMessageThatArrivesInPieces)
{
    FakeServer server;
    server.send("RFB 003.008\n", { 5, 4 });
    sock = connectTo(server);
    ASSERT_GE(sock, 0);

    char message[12];
    ASSERT_TRUE(stream.ReadExact(message, sizeof message));
    EXPECT_EQ(std::string(message, sizeof message), "RFB 003.008\n");
}

// Bytes whose value tells their offset, so that a byte out of place shows.
std::string numberedBytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // i * 7 alone would repeat every 256 bytes; i / 251 breaks that up. Offset 0 holds 0,
        // while offset 256 holds 1792 + 1, which is 1 in a byte, so data shifted by 256 shows too.
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

TEST_F(SocketsTest, DeliversEveryByteInOrderAcrossRefillsAndReadsOfEverySize)
{
    // Read sizes below, at and above the read-ahead, so reads start and end at every kind of
    // place: inside the buffer, at its end, and straight into memory past it.
    const std::vector<int> reads = { 1, 3, readAheadBytes - 1, 2, readAheadBytes, 5,
        readAheadBytes + 1, 4096, 1, 3 * readAheadBytes + 17, 12, 100000, 7 };
    size_t total = 0;
    for (int n : reads) {
        total += n;
    }
    const std::string sent = numberedBytes(total);
    FakeServer server;
    server.send(sent, { 1, 2, 1000, 70000, 3, 65536, 200000 });
    sock = connectTo(server);
    ASSERT_GE(sock, 0);

    std::string got;
    for (int n : reads) {
        std::string piece(n, '\0');
        ASSERT_TRUE(stream.ReadExact(piece.data(), n)) << got.size();
        got += piece;
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(stream.BufferedBytes(), 0);
}

TEST_F(SocketsTest, SmallReadsAreServedFromWhatOneReceiveBrought)
{
    FakeServer server;
    server.send("RFB 003.008\n").close();
    sock = connectTo(server);
    ASSERT_GE(sock, 0);
    std::this_thread::sleep_for(50ms); // the whole message and the close have arrived

    char version[12];
    ASSERT_TRUE(stream.ReadExact(version, 4));
    EXPECT_EQ(stream.BufferedBytes(), 8);
    ASSERT_TRUE(stream.ReadExact(version + 4, 8));
    EXPECT_EQ(std::string(version, sizeof version), "RFB 003.008\n");
    // The peer's close comes after the bytes it sent before it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stream.ReadExact(version, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trevalo: read failed\n");
}

TEST_F(SocketsTest, TheWaitHookRunsWhenAReadIsAboutToWaitAndOnlyThen)
{
    const std::string bulk = numberedBytes(readAheadBytes + 100);
    FakeServer server;
    server.send("ab").expect(1).send("c").expect(1).send(bulk);
    // A read that the hook did not unblock fails instead of hanging.
    sock = connectTo(server, 2000);
    ASSERT_GE(sock, 0);
    int waitsSeen = 0;
    std::this_thread::sleep_for(50ms); // "ab" has arrived
    // Asks the server for its next piece, which it sends only then: a read gets that piece only
    // if the hook ran before the read waited.
    stream.setWaitHook([&] {
        ++waitsSeen;
        stream.WriteExact("?", 1);
    });

    char bytes[2];
    ASSERT_TRUE(stream.ReadExact(bytes, 2));
    EXPECT_EQ(waitsSeen, 0);
    ASSERT_TRUE(stream.ReadExact(bytes, 1));
    EXPECT_EQ(bytes[0], 'c');
    EXPECT_EQ(waitsSeen, 1);
    std::string got(bulk.size(), '\0');
    ASSERT_TRUE(stream.ReadExact(got.data(), static_cast<int>(got.size())));
    EXPECT_EQ(got, bulk);
    EXPECT_GE(waitsSeen, 2);
}

TEST_F(SocketsTest, EachConnectionStartsWithAnEmptyReadAhead)
{
    auto firstByteOfNewConnection = [&](const char* bytes) {
        FakeServer server;
        server.send(bytes);
        stream.close(); // the next connection is likely to get the same descriptor number
        sock = connectTo(server);
        char byte = 0;
        EXPECT_TRUE(stream.ReadExact(&byte, 1));
        return byte;
    };
    EXPECT_EQ(firstByteOfNewConnection("abc"), 'a');
    EXPECT_GT(stream.BufferedBytes(), 0);
    EXPECT_EQ(firstByteOfNewConnection("xyz"), 'x');
}

TEST_F(SocketsTest, ZeroLengthTransfersSucceedWithoutTouchingTheSocket)
{
    EXPECT_TRUE(stream.ReadExact(nullptr, 0));
    EXPECT_TRUE(stream.WriteExact(nullptr, 0));
    EXPECT_TRUE(stream.ReadExact(nullptr, -5));
}

TEST_F(SocketsTest, PeerClosingMidReadIsReportedUnlessSilenced)
{
    for (bool loud : { true, false }) {
        FakeServer server;
        server.send("RFB 0").close();
        sock = connectTo(server);
        ASSERT_GE(sock, 0);

        char message[12];
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loud ? stream.ReadExact(message, sizeof message)
                          : stream.ReadExactQuietly(message, sizeof message));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), loud ? "trevalo: read failed\n" : "");
        stream.close();
    }
}

TEST_F(SocketsTest, WritesReachThePeerWhole)
{
    FakeServer server;
    sock = connectTo(server);
    ASSERT_GE(sock, 0);
    std::string big(1 << 20, 'x');
    big[12345] = 'y';
    ASSERT_TRUE(stream.WriteExact(big.data(), static_cast<int>(big.size())));
    ASSERT_TRUE(server.waitForReceived(big.size()));
    EXPECT_EQ(server.received(), big);
}

TEST_F(SocketsTest, WritingToAClosedPeerFailsWithoutSigpipe)
{
    FakeServer server;
    server.reset();
    sock = connectTo(server);
    ASSERT_GE(sock, 0);

    // The default SIGPIPE action would end the test process here.
    ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL);
    char byte = 0;
    testing::internal::CaptureStderr();
    bool failed = false;
    for (int i = 0; i < 100 && !failed; ++i) {
        failed = !stream.WriteExact(&byte, 1);
        std::this_thread::sleep_for(10ms);
    }
    std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    EXPECT_NE(diagnostic.find("trevalo: write: "), std::string::npos) << diagnostic;
}

TEST_F(SocketsTest, RefusedConnectionIsReportedAndLeavesNoDescriptor)
{
    UnusedPort unused;
    int before = openDescriptors();
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        ConnectToTcpAddr(stream, report, htonl(INADDR_LOOPBACK), unused.port, defaultTimeoutMs),
        -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "trevalo: ConnectToTcpAddr: connect: Connection refused\n");
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SocketsTest, SilentServerTimesOutDuringSetUpOnly)
{
    FakeServer server;
    sock = connectTo(server, 200);
    ASSERT_GE(sock, 0);

    char byte;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stream.ReadExact(&byte, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trevalo: read: Connection timed out\n");

    // After set-up a quiet server is normal: the read waits until data comes.
    ASSERT_TRUE(ClearTransferTimeout(sock, report));
    std::this_thread::sleep_for(400ms);
    server.send("!");
    ASSERT_TRUE(stream.ReadExact(&byte, 1));
    EXPECT_EQ(byte, '!');
}

TEST_F(SocketsTest, ShutdownWakesABlockedReadAndSilencesLaterTransfers)
{
    FakeServer server;
    server.send("abc");
    sock = connectTo(server);
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(ClearTransferTimeout(sock, report));
    char first = 0;
    ASSERT_TRUE(stream.ReadExact(&first, 1));

    testing::internal::CaptureStderr();
    // The read takes the two bytes already here, then blocks for the third.
    std::thread reader([&] {
        char bytes[3];
        EXPECT_FALSE(stream.ReadExact(bytes, sizeof bytes));
    });
    std::this_thread::sleep_for(100ms);
    stream.shutDown();
    reader.join();
    char byte = 0;
    EXPECT_FALSE(stream.ReadExact(&byte, 1));
    EXPECT_FALSE(stream.WriteExact(&byte, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(server.waitForClientClose());
}

TEST_F(SocketsTest, LoopbackIsTheSameMachine)
{
    FakeServer server;
    sock = connectTo(server);
    EXPECT_TRUE(SameMachine(sock));
}

TEST_F(SocketsTest, ServerAcrossAVethLinkIsAnotherMachine)
{
    // Declared before the server pointer, so it is destroyed after the server that was made within
    // it.
    NetnsPair machines;
    if (!machines.usable()) {
        GTEST_SKIP() << machines.reason();
    }
    std::unique_ptr<FakeServer> server;
    // A socket belongs to the network namespace it is created in, so the server has to be made on
    // its own side and the client has to connect from the other. The pointer lets the server
    // outlive the lambda.
    machines.onServer([&] { server = std::make_unique<FakeServer>(NetnsPair::serverAddress); });
    machines.onClient([&] { sock = connectTo(*server); });
    ASSERT_GE(sock, 0);
    EXPECT_FALSE(SameMachine(sock));
}

} // namespace
