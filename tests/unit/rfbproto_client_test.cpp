#include "fake_server.h"
#include "netns_pair.h"
#include "rfbproto.h"
#include "session_state.h"

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The explicit lengths 4 and 16 keep the zero bytes, which would otherwise end the literals early.
const std::string setPixelFormat565 = std::string("\x00\x00\x00\x00", 4)
    + std::string("\x10\x10\x00\x01\x00\x1f\x00\x3f\x00\x1f\x0b\x05\x00\x00\x00\x00", 16);

// Writes the type, a padding byte, a 16-bit count and 32 bits per encoding, so { 0, 1 } gives 4 +
// 8 = 12 bytes.
std::string setEncodings(const std::vector<uint32_t>& encodings)
{
    std::string msg = std::string("\x02\x00", 2) + be16(static_cast<uint16_t>(encodings.size()));
    for (uint32_t encoding : encodings) {
        msg += be32(encoding);
    }
    return msg;
}

// The options as the application parses them, with the program name trevalo.
SessionConfig parseOptions(std::vector<const char*> options)
{
    options.insert(options.begin(), "trevalo");
    options.push_back("server:1");
    return processArgs(static_cast<int>(options.size()), const_cast<char**>(options.data())).config;
}

class ClientMessagesTest : public testing::Test {
protected:
    // A session with config, through the set-up with peer, asking for the format that run()
    // asks for.
    void connect(FakeServer& peer, SessionConfig config = {})
    {
        engine.reset(std::move(config));
        engine->myFormat = { 16, 16, 0, 1, 31, 63, 31, 11, 5, 0, 0, 0 };
        peer.serveSetup(1024, 768);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(connectEngine(engine.s(), peer));
        testing::internal::GetCapturedStderr();
    }

    // What the client sent after the set-up, once it has written `length` bytes of messages.
    std::string sentAfterSetup(FakeServer& peer, size_t length)
    {
        // Waits for the bytes before closing, and then for the close, so surplus bytes also reach
        // the comparison.
        EXPECT_TRUE(peer.waitForReceived(clientSetupBytes + length));
        closeEngine();
        EXPECT_TRUE(peer.waitForClientClose());
        return peer.received().substr(clientSetupBytes);
    }

    void closeEngine() { engine.reset(); }

    // The JPEG quality that the update loop would offer: the fixed level of the case's config.
    void offerQuality()
    {
        engine->jpegQuality = JpegQuality(engine->options.qualityChoice, false, true);
    }

    TestEngine engine;
    FakeServer server;
};

TEST_F(ClientMessagesTest, EventsAndRequestsHaveTheirExactBytes)
{
    connect(server);
    ASSERT_TRUE(SendFramebufferUpdateRequest(engine.s(), 0, 0, 1024, 768, false));
    ASSERT_TRUE(SendIncrementalFramebufferUpdateRequest(engine.s()));
    // The events go out through the outbox's writer, as once the session runs.
    engine->outbox.start();
    SendKeyEvent(engine.s(), 0xFF0D, true);
    SendKeyEvent(engine.s(), 0x61, false);
    SendPointerEvent(engine.s(), -3, 10, 0);
    SendPointerEvent(engine.s(), 70000, 5, 0x105);

    std::string expected = std::string("\x03\x00\x00\x00\x00\x00\x04\x00\x03\x00", 10)
        + std::string("\x03\x01\x00\x00\x00\x00\x04\x00\x03\x00", 10)
        + std::string("\x04\x01\x00\x00\x00\x00\xff\x0d", 8)
        + std::string("\x04\x00\x00\x00\x00\x00\x00\x61", 8)
        + std::string("\x05\x00\x00\x00\x00\x0a", 6)
        // x wraps to 16 bits, only the low 8 bits of the mask go out
        + std::string("\x05\x05\x11\x70\x00\x05", 6);
    EXPECT_EQ(sentAfterSetup(server, expected.size()), expected);
}

struct EncodingCase {
    std::vector<const char*> options;
    std::vector<uint32_t> sameMachine;
    std::vector<uint32_t> otherMachine;
    ZrleChoice zrle = ZrleChoice::Auto;
    bool takesPseudoEncodings = false; // the program takes DesktopSize and Cursor
    TightChoice tight = TightChoice::Auto;
    int jpegQuality = 8; // what the update loop would offer
};

SessionConfig configOf(const EncodingCase& c)
{
    SessionConfig config = parseOptions(c.options);
    config.zrleChoice = c.zrle;
    config.tightChoice = c.tight;
    config.qualityChoice = c.jpegQuality == noJpegQuality
        ? QualityChoice { QualityChoice::Kind::Lossless, 0 }
        : QualityChoice { QualityChoice::Kind::Fixed, c.jpegQuality };
    config.takesSizeChanges = config.takesCursorShapes = c.takesPseudoEncodings;
    return config;
}

// Pads with 0, the Raw encoding: { 16 } becomes 16 and nine zeros.
std::vector<uint32_t> tenRawAfter(std::vector<uint32_t> first)
{
    first.resize(10, 0);
    return first;
}

// Tight's pseudo-encodings after the others: LastRect, compression level 6 and the JPEG quality,
// if any.
std::vector<uint32_t> withTight(std::vector<uint32_t> list, int jpegQuality = 8)
{
    list.insert(list.end(), { 0xFFFFFF20, 0xFFFFFF06 });
    if (jpegQuality != noJpegQuality)
        list.push_back(0xFFFFFFE0 + jpegQuality);
    return list;
}

const std::vector<EncodingCase> encodingCases = {
    { {}, { 0, 1, 5, 4, 2 }, withTight({ 7, 16, 1, 5, 4, 2 }) },
    { {}, { 16, 0, 1, 5, 4, 2 }, withTight({ 7, 16, 1, 5, 4, 2 }), ZrleChoice::Always },
    { {}, { 0, 1, 5, 4, 2 }, withTight({ 7, 1, 5, 4, 2 }), ZrleChoice::Never },
    { { "-shmid", "7" }, { 109, 0, 5, 4, 2 }, withTight({ 7, 16, 1, 5, 4, 2 }) },
    { { "-hextile", "-raw" }, { 5, 0, 0, 1, 4, 2 }, withTight({ 7, 16, 5, 0, 1, 4, 2 }) },
    { { "-nocopyrect", "-norre", "-nocorre", "-nohextile" }, { 0 }, {}, ZrleChoice::Never, false,
        TightChoice::Never },
    // Eleven explicit entries: the options keep ten, the message area holds ten, Tight and ZRLE
    // first.
    { std::vector<const char*>(11, "-raw"), tenRawAfter({}), withTight(tenRawAfter({ 7, 16 })) },
    // The pseudo-encodings come last, outside the ten; Tight's after DesktopSize and Cursor.
    { {}, { 16, 0, 1, 5, 4, 2, 0xFFFFFF21, 0xFFFFFF11 },
        withTight({ 7, 16, 1, 5, 4, 2, 0xFFFFFF21, 0xFFFFFF11 }), ZrleChoice::Always, true },
    { std::vector<const char*>(11, "-raw"),
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF21, 0xFFFFFF11 },
        withTight({ 7, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF21, 0xFFFFFF11 }, 6), ZrleChoice::Auto,
        true, TightChoice::Auto, 6 },
    // tight=true puts Tight first on this machine too; without a quality, no JPEG is offered.
    { {}, withTight({ 7, 0, 1, 5, 4, 2 }, noJpegQuality),
        withTight({ 7, 16, 1, 5, 4, 2 }, noJpegQuality), ZrleChoice::Auto, false,
        TightChoice::Always, noJpegQuality },
    { {}, withTight({ 7, 0, 1, 5, 4, 2 }, 0), withTight({ 7, 16, 1, 5, 4, 2 }, 0), ZrleChoice::Auto,
        false, TightChoice::Always, 0 },
    { {}, { 0, 1, 5, 4, 2 }, { 16, 1, 5, 4, 2 }, ZrleChoice::Auto, false, TightChoice::Never },
};

TEST_F(ClientMessagesTest, EncodingListsForAServerOnThisMachine)
{
    for (const EncodingCase& c : encodingCases) {
        FakeServer peer;
        connect(peer, configOf(c));
        offerQuality();
        ASSERT_TRUE(SetFormatAndEncodings(engine.s()));
        std::string expected = setPixelFormat565 + setEncodings(c.sameMachine);
        EXPECT_EQ(sentAfterSetup(peer, expected.size()), expected) << c.options.size();
    }
}

TEST_F(ClientMessagesTest, EncodingListsForAServerOnAnotherMachine)
{
    NetnsPair machines;
    if (!machines.usable()) {
        GTEST_SKIP() << machines.reason();
    }
    for (const EncodingCase& c : encodingCases) {
        std::unique_ptr<FakeServer> peer;
        machines.onServer([&] { peer = std::make_unique<FakeServer>(NetnsPair::serverAddress); });
        machines.onClient([&] { connect(*peer, configOf(c)); });
        offerQuality();
        ASSERT_TRUE(SetFormatAndEncodings(engine.s()));
        std::string expected = setPixelFormat565 + setEncodings(c.otherMachine);
        EXPECT_EQ(sentAfterSetup(*peer, expected.size()), expected) << c.options.size();
    }
}

} // namespace
