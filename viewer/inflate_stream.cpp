#include "inflate_stream.h"

#include "corrupt_data.h"
#include "sockets.h"

#include <algorithm>
#include <cstring>

InflateStream::InflateStream(const char* encoding, const char* overrun)
    : m_encoding(encoding)
    , m_overrun(overrun)
{
}

InflateStream::~InflateStream()
{
    reset();
}

void InflateStream::reset()
{
    if (m_started)
        inflateEnd(&m_stream);
    m_stream = {};
    m_started = false;
    m_outputPending = false;
    m_pos = m_end = 0;
}

bool InflateStream::begin(int sock, uint32_t length)
{
    if (!m_started) {
        if (inflateInit(&m_stream) != Z_OK)
            return corruptData(m_encoding, "the inflate stream cannot start");
        m_started = true;
    }
    m_sock = sock;
    m_compressedLeft = length;
    return true;
}

const uint8_t* InflateStream::take(size_t n)
{
    if (m_end - m_pos < n && !fill(n))
        return nullptr;
    const uint8_t* bytes = m_out + m_pos;
    m_pos += n;
    return bytes;
}

bool InflateStream::read(uint8_t* dest, size_t n)
{
    while (n > 0) {
        const size_t piece = std::min(n, maxTake);
        const uint8_t* bytes = take(piece);
        if (!bytes)
            return false;
        memcpy(dest, bytes, piece);
        dest += piece;
        n -= piece;
    }
    return true;
}

bool InflateStream::finish()
{
    for (;;) {
        m_pos = m_end = 0;
        if (m_stream.avail_in == 0 && !m_outputPending) {
            if (m_compressedLeft == 0)
                return true;
            if (!refill())
                return false;
        }
        if (!inflateStep())
            return false;
    }
}

bool InflateStream::fill(size_t n)
{
    std::memmove(m_out, m_out + m_pos, m_end - m_pos);
    m_end -= m_pos;
    m_pos = 0;
    while (m_end < n) {
        if (m_stream.avail_in == 0 && !m_outputPending && !refill())
            return false;
        if (!inflateStep())
            return false;
    }
    return true;
}

bool InflateStream::refill()
{
    if (m_compressedLeft == 0)
        return corruptData(m_encoding, m_overrun);
    const uint32_t n = std::min<uint32_t>(m_compressedLeft, sizeof m_in);
    if (!ReadExact(m_sock, reinterpret_cast<char*>(m_in), static_cast<int>(n)))
        return false;
    m_compressedLeft -= n;
    m_stream.next_in = m_in;
    m_stream.avail_in = n;
    return true;
}

bool InflateStream::inflateStep()
{
    m_stream.next_out = m_out + m_end;
    m_stream.avail_out = static_cast<uInt>(sizeof m_out - m_end);
    const int result = inflate(&m_stream, Z_SYNC_FLUSH);
    m_end = sizeof m_out - m_stream.avail_out;
    // A full output buffer may leave inflated bytes inside zlib.
    m_outputPending = m_stream.avail_out == 0;
    if (result == Z_OK || result == Z_BUF_ERROR)
        return true;
    if (result == Z_STREAM_END)
        return corruptData(m_encoding, "the zlib stream ended");
    return corruptData(m_encoding, m_stream.msg ? m_stream.msg : "not a zlib stream");
}
