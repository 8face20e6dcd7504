// Single-block DES (FIPS 46) with the key-bit order of VNC: the least significant bit of each
// key byte is the byte's first bit, so the ignored parity bit is the most significant one.
// Each encryption builds its own key schedule, so any thread may encrypt at any time.
#pragma once

#include <cstdint>

constexpr int EN0 = 0; // deskey: build the schedule for encryption
constexpr int DE1 = 1; // deskey: build the schedule for decryption

// The 16 round subkeys of one key, each as two 24-bit halves; wiped when it goes, since it
// stands for the key.
struct DesKeySchedule {
    uint32_t KnL[2 * 16];
    ~DesKeySchedule();
};

// Builds the schedule of the 8-byte key into schedule.
void deskey(const unsigned char* key, int edf, DesKeySchedule& schedule);

// Transforms one 8-byte block with schedule. inblock and outblock may be the same.
void des(const DesKeySchedule& schedule, const unsigned char* inblock, unsigned char* outblock);
