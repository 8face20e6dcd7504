#include "d3des.h"

#include <cstdint>
#include <cstring>

namespace {

// clang-format off
// The tables of FIPS 46. Entries are bit numbers counted from 1 at the most significant bit.
constexpr uint8_t initialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr uint8_t finalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25,
};

constexpr uint8_t expansion[48] = {
    32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9,
    8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

constexpr uint8_t permutationP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25,
};

constexpr uint8_t permutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
    10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
    14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4,
};

constexpr uint8_t permutedChoice2[48] = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
    23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr uint8_t leftShifts[16] = {
    1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1,
};

// S-box i, row r, column c at sBoxes[i][16 * r + c].
constexpr uint8_t sBoxes[8][64] = {
    {
        14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
        0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
        4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
        15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13,
    },
    {
        15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
        3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
        0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
        13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9,
    },
    {
        10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
        13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
        13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
        1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12,
    },
    {
        7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
        13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
        10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
        3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14,
    },
    {
        2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
        14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
        4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
        11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3,
    },
    {
        12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
        10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
        9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
        4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13,
    },
    {
        4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
        13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
        1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
        6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12,
    },
    {
        13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
        1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
        7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
        2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11,
    },
};

// clang-format on

constexpr int rounds = 16;

// The active schedule: per round, the 48-bit subkey as two 24-bit halves (see cookey).
uint32_t KnL[2 * rounds];

// Output bit n (from the top of outBits) is input bit table[n] (from the top of inBits).
template<int outBits>
uint64_t permute(uint64_t in, int inBits, const uint8_t (&table)[outBits])
{
    uint64_t out = 0;
    for (int n = 0; n < outBits; ++n)
        out = (out << 1) | ((in >> (inBits - table[n])) & 1);
    return out;
}

// The 64 key bits in FIPS order, the first bit of each byte being its least significant.
uint64_t keyBits(const unsigned char* key)
{
    uint64_t bits = 0;
    for (int l = 0; l < 64; ++l)
        bits = (bits << 1) | ((key[l / 8] >> (l % 8)) & 1);
    return bits;
}

uint32_t rotateLeft28(uint32_t half, int count)
{
    return ((half << count) | (half >> (28 - count))) & 0x0fffffff;
}

// Splits each 48-bit subkey into the two halves that the round function takes apart.
void cookey(const uint64_t (&subkeys)[rounds], uint32_t (&cooked)[2 * rounds])
{
    for (int r = 0; r < rounds; ++r) {
        cooked[2 * r] = static_cast<uint32_t>(subkeys[r] >> 24);
        cooked[2 * r + 1] = static_cast<uint32_t>(subkeys[r] & 0xffffff);
    }
}

void usekey(const uint32_t (&cooked)[2 * rounds])
{
    for (int i = 0; i < 2 * rounds; ++i)
        KnL[i] = cooked[i];
}

// The cipher function f(R, K): expansion, key mixing, the S-boxes, then P.
uint32_t feistel(uint32_t right, int round)
{
    const uint64_t subkey = (static_cast<uint64_t>(KnL[2 * round]) << 24) | KnL[2 * round + 1];
    const uint64_t mixed = permute(right, 32, expansion) ^ subkey;
    uint32_t substituted = 0;
    for (int box = 0; box < 8; ++box) {
        const unsigned six = (mixed >> (42 - 6 * box)) & 0x3f;
        const unsigned row = ((six >> 4) & 2) | (six & 1);
        const unsigned column = (six >> 1) & 0xf;
        substituted = (substituted << 4) | sBoxes[box][16 * row + column];
    }
    return static_cast<uint32_t>(permute(substituted, 32, permutationP));
}

} // namespace

void deskey(const unsigned char* key, int edf)
{
    const uint64_t chosen = permute(keyBits(key), 64, permutedChoice1);
    uint32_t c = static_cast<uint32_t>(chosen >> 28);
    uint32_t d = static_cast<uint32_t>(chosen & 0x0fffffff);
    uint64_t subkeys[rounds];
    for (int r = 0; r < rounds; ++r) {
        c = rotateLeft28(c, leftShifts[r]);
        d = rotateLeft28(d, leftShifts[r]);
        const uint64_t subkey = permute((static_cast<uint64_t>(c) << 28) | d, 56, permutedChoice2);
        subkeys[edf == DE1 ? rounds - 1 - r : r] = subkey;
    }
    uint32_t cooked[2 * rounds];
    cookey(subkeys, cooked);
    usekey(cooked);
    // The key's bits, only permuted.
    explicit_bzero(subkeys, sizeof subkeys);
    explicit_bzero(cooked, sizeof cooked);
}

void des(const unsigned char* inblock, unsigned char* outblock)
{
    uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
        block = (block << 8) | inblock[i];
    block = permute(block, 64, initialPermutation);
    uint32_t left = static_cast<uint32_t>(block >> 32);
    uint32_t right = static_cast<uint32_t>(block);
    for (int r = 0; r < rounds; ++r) {
        const uint32_t next = left ^ feistel(right, r);
        left = right;
        right = next;
    }
    // The halves are not swapped after the last round: the pre-output is R16 L16.
    block = permute((static_cast<uint64_t>(right) << 32) | left, 64, finalPermutation);
    for (int i = 7; i >= 0; --i) {
        outblock[i] = static_cast<unsigned char>(block);
        block >>= 8;
    }
}

void deswipe()
{
    explicit_bzero(KnL, sizeof KnL);
}
