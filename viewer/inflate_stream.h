// A zlib stream that lasts for a whole connection, fed with the compressed bytes of one rectangle
// at a time. They are read in pieces of a fixed size and inflated into a fixed buffer, so no
// length from the server sizes anything. ZRLE keeps one, Tight four, each in its session's
// decoder. The session's thread only.
#pragma once

#include "reporter.h"
#include "stream.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

class InflateStream {
public:
    // encoding names the data in diagnostics; overrun is what they say when the rectangle needs
    // more than its compressed bytes inflate to.
    InflateStream(const char* encoding, const char* overrun);
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // The most bytes one take hands out.
    static constexpr size_t maxTake = 32768;

    // Back to a new stream: the next rectangle's data starts one.
    void reset();
    // Starts a rectangle whose compressed data, length bytes long, comes from stream; failures
    // are reported through report. Both must last until the rectangle is done.
    bool begin(Stream& stream, const Reporter& report, uint32_t length);
    // The next n inflated bytes (n at most maxTake), or null when they cannot come.
    const uint8_t* take(size_t n);
    // Feeds the rest of the rectangle's data to the stream, which goes on in the next
    // rectangle. Servers end each rectangle with a flush that inflates to nothing; anything
    // else left over is not ours to draw.
    bool finish();
    // Reports the rectangle's data as corrupt, saying what; false.
    bool corrupt(const char* what) const;

private:
    bool fill(size_t n);
    bool refill();
    bool inflateStep();

    const char* m_encoding;
    const char* m_overrun;
    z_stream m_zstream {};
    bool m_started = false;
    bool m_outputPending = false;
    Stream* m_stream = nullptr; // the current rectangle's
    const Reporter* m_report = nullptr;
    uint32_t m_compressedLeft = 0;
    uint8_t m_in[16384];
    alignas(uint16_t) uint8_t m_out[maxTake]; // whole 16-bit pixels may be drawn from it in place
    size_t m_pos = 0, m_end = 0;
};
