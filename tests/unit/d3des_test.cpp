#include "d3des.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

using Block = std::array<unsigned char, 8>;

Block blockOf(uint64_t value)
{
    Block block;
    for (int i = 7; i >= 0; --i, value >>= 8)
        block[i] = static_cast<unsigned char>(value);
    return block;
}

unsigned char reverseBits(unsigned char byte)
{
    unsigned char reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        reversed = static_cast<unsigned char>(reversed << 1 | ((byte >> bit) & 1));
    return reversed;
}

// A key written in standard DES order, as deskey takes it: each byte bit-reversed.
Block vncOrderKey(uint64_t standardKey)
{
    Block key = blockOf(standardKey);
    for (auto& byte : key)
        byte = reverseBits(byte);
    return key;
}

Block transform(const Block& key, int edf, const Block& in)
{
    Block out;
    DesKeySchedule schedule;
    deskey(key.data(), edf, schedule);
    des(schedule, in.data(), out.data());
    return out;
}

struct Vector {
    uint64_t key, plain, cipher;
};

// Published known answers: the FIPS 81 example, a widely used worked example, the all-zero key,
// and samples of the variable-plaintext, variable-key and S-box tests of NIST SP 800-17.
constexpr Vector publishedVectors[] = {
    { 0x0123456789ABCDEF, 0x4E6F772069732074, 0x3FA40E8A984D4815 },
    { 0x133457799BBCDFF1, 0x0123456789ABCDEF, 0x85E813540F0AB405 },
    { 0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900 },
    { 0x0101010101010101, 0x4000000000000000, 0xDD7F121CA5015619 },
    { 0x0101010101010101, 0x0000000000000001, 0x166B40B44ABA4BD6 },
    { 0x8001010101010101, 0x0000000000000000, 0x95A8D72813DAA94D },
    { 0x0101010101010102, 0x0000000000000000, 0x869EFD7F9F265A09 },
    { 0x0000000000000000, 0x0000000000000000, 0x8CA64DE9C1B123A7 },
    { 0x7CA110454A1A6E57, 0x01A1D6D039776742, 0x690F5B0D9A26939B },
    { 0x0131D9619DC1376E, 0x5CD54CA83DEF57DA, 0x7A389D10354BD271 },
    { 0x07A1133E4A0B2686, 0x0248D43806F67172, 0x868EBB51CAB4599A },
    { 0x3849674C2602319E, 0x51454B582DDF440A, 0x7178876E01F19B2A },
    { 0x04B915BA43FEB5B6, 0x42FD443059577FA2, 0xAF37FB421F8C4095 },
    { 0x0113B970FD34F2CE, 0x059B5E0851CF143A, 0x86A560F10EC6D85B },
    { 0x0170F175468FB5E6, 0x0756D8E0774761D2, 0x0CD3DA020021DC09 },
    { 0x43297FAD38E373FE, 0x762514B829BF486A, 0xEA676B2CB7DB2B7A },
    { 0x07A7137045DA2A16, 0x3BDD119049372802, 0xDFD64A815CAF1A0F },
    { 0x04689104C2FD3B2F, 0x26955F6835AF609A, 0x5C513C9C4886C088 },
    { 0x37D06BB516CB7546, 0x164D5E404F275232, 0x0A2AEEAE3FF4AB77 },
    { 0x1F08260D1AC2465E, 0x6B056E18759F5CCA, 0xEF1BF03E5DFA575A },
    { 0x584023641ABA6176, 0x004BD6EF09176062, 0x88BF0DB6D70DEE56 },
    { 0x025816164629B007, 0x480D39006EE762F2, 0xA1F9915541020B56 },
    { 0x49793EBC79B3258F, 0x437540C8698F3CFA, 0x6FBF1CAFCFFD0556 },
    { 0x4FB05E1515AB73A7, 0x072D43A077075292, 0x2F22E49BAB7CA1AC },
    { 0x49E95D6D4CA229BF, 0x02FE55778117F12A, 0x5A6B612CC26CCE4A },
    { 0x018310DC409B26D6, 0x1D9D5C5018F728C2, 0x5F4C038ED12B2E41 },
    { 0x1C587F1C13924FEF, 0x305532286D6F295A, 0x63FAC0D034D9F793 },
};

TEST(D3des, PublishedVectorsEncryptAndDecryptThroughTheReversedKey)
{
    for (const auto& v : publishedVectors) {
        SCOPED_TRACE(testing::Message() << std::hex << "key " << v.key << " plain " << v.plain);
        const Block key = vncOrderKey(v.key);
        EXPECT_EQ(transform(key, EN0, blockOf(v.plain)), blockOf(v.cipher));
        EXPECT_EQ(transform(key, DE1, blockOf(v.cipher)), blockOf(v.plain));
    }
}

TEST(D3des, TheMostSignificantBitOfEachKeyByteIsIgnored)
{
    const Block plain = blockOf(0x0123456789ABCDEF);
    Block key = vncOrderKey(0x133457799BBCDFF1);
    const Block expected = transform(key, EN0, plain);
    for (int i = 0; i < 8; ++i) {
        Block flipped = key;
        flipped[i] ^= 0x80;
        EXPECT_EQ(transform(flipped, EN0, plain), expected) << "byte " << i;
        flipped[i] ^= 0x81;
        EXPECT_NE(transform(flipped, EN0, plain), expected) << "byte " << i;
    }
}

TEST(D3des, TransformsInPlace)
{
    const Block key = vncOrderKey(0x0123456789ABCDEF);
    Block block = blockOf(0x4E6F772069732074);
    DesKeySchedule schedule;
    deskey(key.data(), EN0, schedule);
    des(schedule, block.data(), block.data());
    EXPECT_EQ(block, blockOf(0x3FA40E8A984D4815));
}

} // namespace
