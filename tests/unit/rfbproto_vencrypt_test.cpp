// VeNCrypt against a scripted server (the refusals, before any TLS) and against a server that
// speaks real TLS (the certificate's trust on first use, a Plain login inside TLS, and a
// handshake cut at any byte), with the settings store of the test alone.
#include "VncPrefs.h"
#include "config_home.h"
#include "fake_server.h"
#include "rfbproto.h"
#include "tls_fake_server.h"
#include "vncauth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using testing::HasSubstr;

namespace {

const std::string version38 = "RFB 003.008\n";
const std::string offerVeNCrypt = std::string("\x01\x13", 2);
const std::string veNCrypt02 = std::string("\x00\x02", 2);

std::string subTypeList(std::initializer_list<uint32_t> numbers)
{
    std::string list(1, static_cast<char>(numbers.size()));
    for (uint32_t number : numbers)
        list += be32(number);
    return list;
}

class VeNCryptTest : public ConfigHomeTest {
protected:
    void SetUp() override
    {
        ConfigHomeTest::SetUp();
        config.protocolChoice = ProtocolChoice::Rfb38;
    }

    // The set-up with a new session's state; its outcome is in result.
    bool initialise(const std::string& host, int port)
    {
        engine.reset(config, { host, port, server });
        testing::internal::CaptureStderr();
        result = ConnectToRFBServer(engine.s(), host.c_str(), port);
        if (result)
            result = InitialiseRFBConnection(engine.s());
        errors = testing::internal::GetCapturedStderr();
        return result.ok();
    }

    // The certificate question answers answer, and counts how often it was asked.
    void answerWith(CertificateAnswer answer)
    {
        engine.delegate.trust
            = [this, answer](const std::string&, const std::string&, const std::string&) {
                  ++questionsAsked;
                  return answer;
              };
    }

    int questionsAsked = 0;
    const std::string server = "127.0.0.1:1";
    SessionConfig config;
    TestEngine engine;
    SetupResult result = SetupResult::done();
    std::string errors;
};

// The scripted server's side up to its VeNCrypt version, as a 3.8 VeNCrypt server sends it.
FakeServer& serveUpToVeNCrypt(FakeServer& fake)
{
    return fake.send(version38).expect(12).send(offerVeNCrypt).expect(1);
}

// ... and on to its status and sub-type list.
FakeServer& serveUpToSubTypes(FakeServer& fake)
{
    return serveUpToVeNCrypt(fake).send(veNCrypt02).expect(2);
}

TEST_F(VeNCryptTest, RefusalsNameWhatTheServerOffered)
{
    struct Case {
        const char* name;
        SecurityChoice security;
        std::function<void(FakeServer&)> script;
        const char* message;
    };
    const Case cases[] = {
        { "security=tls and only unencrypted types", SecurityChoice::Tls,
            [](FakeServer& f) {
                f.send(version38).expect(12).send(std::string("\x02\x01\x02", 3));
            },
            "trevalo: 127.0.0.1:1 offers no encrypted session (security=tls): None (1), VNC "
            "Authentication (2)\n" },
        { "security=tls and a 3.3 server", SecurityChoice::Tls,
            [](FakeServer& f) { f.send("RFB 003.003\n").expect(12).send(be32(rfbNoAuth)); },
            "trevalo: 127.0.0.1:1 speaks only RFB 3.3, which has no encrypted sessions "
            "(security=tls)\n" },
        { "VeNCrypt 0.1", SecurityChoice::Any,
            [](FakeServer& f) { serveUpToVeNCrypt(f).send(std::string("\x00\x01", 2)); },
            "trevalo: 127.0.0.1:1 speaks VeNCrypt 0.1; Trevalo speaks only 0.2\n" },
        { "0.2 refused", SecurityChoice::Any,
            [](FakeServer& f) { serveUpToSubTypes(f).send("\x01"); },
            "trevalo: 127.0.0.1:1 refused VeNCrypt 0.2\n" },
        { "no sub-types", SecurityChoice::Any,
            [](FakeServer& f) { serveUpToSubTypes(f).send(std::string("\x00\x00", 2)); },
            "trevalo: 127.0.0.1:1 sent a VeNCrypt list of 0 sub-types\n" },
        { "too many sub-types", SecurityChoice::Any,
            [](FakeServer& f) {
                serveUpToSubTypes(f).send(std::string(1, '\0') + "\xff" + std::string(1020, 'x'));
            },
            "trevalo: 127.0.0.1:1 sent a VeNCrypt list of 255 sub-types\n" },
        { "only sub-types we do not speak", SecurityChoice::Tls,
            [](FakeServer& f) {
                serveUpToSubTypes(f).send(std::string(1, '\0') + subTypeList({ 256, 263, 999 }));
            },
            "trevalo: 127.0.0.1:1 offers only VeNCrypt sub-types Trevalo does not speak: Plain "
            "(256), TLSSASL (263), sub-type 999\n" },
        { "our choice refused", SecurityChoice::Any,
            [](FakeServer& f) {
                serveUpToSubTypes(f)
                    .send(std::string(1, '\0') + subTypeList({ 261 }))
                    .expect(4)
                    .send(std::string(1, '\0'));
            },
            "trevalo: 127.0.0.1:1 refused the VeNCrypt sub-type X509Vnc\n" },
        // TLS reads the socket itself: bytes received ahead of its handshake would be lost.
        { "bytes before the handshake", SecurityChoice::Any,
            [](FakeServer& f) {
                serveUpToSubTypes(f)
                    .send(std::string(1, '\0') + subTypeList({ 257 }))
                    .expect(4)
                    .send(std::string("\x01") + "early");
            },
            "trevalo: 127.0.0.1:1 sent data before the TLS handshake\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.securityChoice = c.security;
        FakeServer fake;
        c.script(fake);
        EXPECT_FALSE(initialise(fake.host(), fake.port()));
        EXPECT_TRUE(errors.ends_with(c.message)) << errors;
        engine.reset();
    }
}

TEST_F(VeNCryptTest, ChoosesVeNCryptAndItsStrongestSubType)
{
    FakeServer fake;
    fake.send(version38).expect(12).send(std::string("\x03\x01\x02\x13", 4)).expect(1);
    fake.send(veNCrypt02)
        .expect(2)
        .send(std::string(1, '\0') + subTypeList({ 257, 258, 261, 260 }));
    fake.expect(4).close();
    EXPECT_FALSE(initialise(fake.host(), fake.port()));
    ASSERT_TRUE(fake.waitForReceived(12 + 1 + 2 + 4));
    EXPECT_EQ(fake.received().substr(12), "\x13" + veNCrypt02 + be32(261));
}

TEST_F(VeNCryptTest, AnonymousTlsCarriesTheRestOfTheSession)
{
    TlsFakeServer tls({ .subType = 257 });
    ASSERT_TRUE(initialise("127.0.0.1", tls.port())) << errors;
    EXPECT_THAT(errors, HasSubstr("trevalo: TLS session with 127.0.0.1:1 (VeNCrypt TLSNone)\n"));
    EXPECT_EQ(engine->desktopName, "tls");
    EXPECT_EQ(engine->si.framebufferWidth, 64);
}

class CertificateTest : public VeNCryptTest {
protected:
    TestCertificate certificate = makeSelfSignedCertificate(scratch.path(), "127.0.0.1");
};

TEST_F(CertificateTest, AnUncheckedCertificateIsAskedAboutOnceThenRemembered)
{
    answerWith(CertificateAnswer::TrustAlways);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TlsFakeServer tls({ .subType = 260, .certificate = certificate });
        ASSERT_TRUE(initialise("127.0.0.1", tls.port())) << errors;
        EXPECT_THAT(errors, HasSubstr("(VeNCrypt X509None)"));
    }
    EXPECT_EQ(questionsAsked, 1);
    EXPECT_EQ(engine.delegate.trustedFingerprint(server), certificate.fingerprint);
}

TEST_F(CertificateTest, ARefusedOrOnceOnlyAnswerStoresNothing)
{
    for (CertificateAnswer answer : { CertificateAnswer::Refuse, CertificateAnswer::TrustOnce }) {
        answerWith(answer);
        TlsFakeServer tls({ .subType = 260, .certificate = certificate });
        EXPECT_EQ(initialise("127.0.0.1", tls.port()), answer == CertificateAnswer::TrustOnce)
            << errors;
        EXPECT_EQ(engine.delegate.trustedFingerprint(server), "");
    }
}

TEST_F(CertificateTest, AChangedCertificateIsRefusedNamingBothFingerprints)
{
    const std::string earlier
        = "SHA256:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:"
          "AA:BB:CC:DD:EE:FF";
    ASSERT_TRUE(engine.delegate.storeTrustedFingerprint(server, earlier));
    answerWith(CertificateAnswer::TrustAlways);
    TlsFakeServer tls({ .subType = 260, .certificate = certificate });
    EXPECT_FALSE(initialise("127.0.0.1", tls.port()));
    EXPECT_THAT(errors,
        HasSubstr("trevalo: the certificate of 127.0.0.1:1 has changed: trusted " + earlier
            + ", now " + certificate.fingerprint + "; refusing the connection"));
    // The TV's notice names both too.
    const ConnectOutcome outcome = result.outcome(ConnectFailure::NotVnc, "lost");
    EXPECT_EQ(outcome.failure, ConnectFailure::Untrusted);
    EXPECT_EQ(outcome.reason,
        "Its certificate has changed: trusted " + earlier + ", now " + certificate.fingerprint
            + ".");
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(engine.delegate.trustedFingerprint(server), earlier);
}

// An owner that shows both fingerprints may trust the new one, which then replaces the old.
TEST_F(CertificateTest, AChangedCertificateTrustedByTheOwnerReplacesTheStoredOne)
{
    const std::string earlier = "SHA256:00:11";
    ASSERT_TRUE(engine.delegate.storeTrustedFingerprint(server, earlier));
    std::string asked;
    engine.delegate.changedCertificate
        = [&](const std::string& name, const std::string& trusted, const std::string& fingerprint) {
              asked = name + " " + trusted + " " + fingerprint;
              return CertificateAnswer::TrustAlways;
          };
    TlsFakeServer tls({ .subType = 260, .certificate = certificate });
    ASSERT_TRUE(initialise("127.0.0.1", tls.port())) << errors;
    EXPECT_EQ(asked, server + " " + earlier + " " + certificate.fingerprint);
    EXPECT_THAT(errors, testing::Not(HasSubstr("refusing")));
    EXPECT_EQ(engine.delegate.trustedFingerprint(server), certificate.fingerprint);
    EXPECT_EQ(questionsAsked, 0);
}

TEST_F(CertificateTest, TheStoredLoginTravelsInsideTlsAndARefusalSaysWhy)
{
    ASSERT_TRUE(engine.delegate.storeTrustedFingerprint(server, certificate.fingerprint));
    VncPrefs prefs;
    const CascadeString stored = "127.0.0.1;1";
    const std::string password = "a passphrase longer than eight";
    ASSERT_TRUE(prefs.WriteStringValue(VncPrefs::userKey(stored), "pi"));
    ASSERT_TRUE(prefs.WriteStringValue(
        VncPrefs::loginPasswordKey(stored), vncEncryptSecretToString(password.c_str())));
    {
        TlsFakeServer tls({ .subType = 262, .certificate = certificate });
        ASSERT_TRUE(initialise("127.0.0.1", tls.port())) << errors;
        EXPECT_EQ(tls.loginReceived(), be32(2) + be32(30) + "pi" + password);
    }
    TlsFakeServer tls(
        { .subType = 262, .certificate = certificate, .refuseLoginWith = "bad login" });
    EXPECT_FALSE(initialise("127.0.0.1", tls.port()));
    EXPECT_TRUE(errors.ends_with("trevalo: 127.0.0.1:1 refused the login\n"
                                 "trevalo: The server says: bad login\n"))
        << errors;
    EXPECT_THAT(errors, testing::Not(HasSubstr(password)));
}

TEST_F(CertificateTest, AHandshakeCutAtAnyByteFailsCleanly)
{
    ASSERT_TRUE(engine.delegate.storeTrustedFingerprint(server, certificate.fingerprint));
    for (uint32_t subType : { 257u, 260u }) {
        size_t total = 0;
        {
            TlsFakeServer whole({ .subType = subType, .certificate = certificate });
            ASSERT_TRUE(initialise("127.0.0.1", whole.port())) << errors;
            engine.reset();
            total = whole.handshakeBytesSent();
        }
        ASSERT_GT(total, 100u);
        for (size_t n = 0; n < total; ++n) {
            SCOPED_TRACE(std::to_string(subType) + " cut after " + std::to_string(n));
            TlsFakeServer cut(
                { .subType = subType, .certificate = certificate, .cutHandshakeAfter = n });
            const bool ready = initialise("127.0.0.1", cut.port());
            engine.reset();
            // An ECDSA signature's length varies by a byte or two from one handshake to the
            // next: one that ended before the cut was whole.
            if (!cut.handshakeWasCut())
                continue;
            EXPECT_FALSE(ready);
            EXPECT_THAT(errors, HasSubstr("trevalo: TLS handshake failed: ")) << errors;
        }
    }
}

} // namespace
