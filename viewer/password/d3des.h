// Single-block DES (FIPS 46) with the key-bit order of VNC: the least significant bit of each
// key byte is the byte's first bit, so the ignored parity bit is the most significant one.
// There is one process-wide key schedule: deskey replaces it and des uses it. Callers run on
// one thread (the connection set-up's) and call deskey immediately before their des calls.
#pragma once

constexpr int EN0 = 0; // deskey: build the schedule for encryption
constexpr int DE1 = 1; // deskey: build the schedule for decryption

// Builds the 16 round subkeys from the 8-byte key and makes them the active schedule.
void deskey(const unsigned char* key, int edf);

// Transforms one 8-byte block with the active schedule. inblock and outblock may be the same.
void des(const unsigned char* inblock, unsigned char* outblock);

// Wipes the active schedule, from which the key could be read back: called once the blocks of a
// secret key are done.
void deswipe();
