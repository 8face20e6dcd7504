#include "inflate_stream.h"

#include "corrupt_data.h"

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
        inflateEnd(&m_zstream);
    m_zstream = {};
    m_started = false;
    m_outputPending = false;
    m_pos = m_end = 0;
}

bool InflateStream::corrupt(const char* what) const
{
    return corruptData(*m_report, m_encoding, what);
}

bool InflateStream::begin(Stream& stream, const Reporter& report, uint32_t length)
{
    m_stream = &stream;
    m_report = &report;
    if (!m_started) {
        if (inflateInit(&m_zstream) != Z_OK)
            return corrupt("the inflate stream cannot start");
        m_started = true;
    }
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

bool InflateStream::finish()
{
    for (;;) {
        m_pos = m_end = 0;
        if (m_zstream.avail_in == 0 && !m_outputPending) {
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
        if (m_zstream.avail_in == 0 && !m_outputPending && !refill())
            return false;
        if (!inflateStep())
            return false;
    }
    return true;
}

bool InflateStream::refill()
{
    if (m_compressedLeft == 0)
        return corrupt(m_overrun);
    const uint32_t n = std::min<uint32_t>(m_compressedLeft, sizeof m_in);
    if (!m_stream->ReadExact(reinterpret_cast<char*>(m_in), static_cast<int>(n)))
        return false;
    m_compressedLeft -= n;
    m_zstream.next_in = m_in;
    m_zstream.avail_in = n;
    return true;
}

bool InflateStream::inflateStep()
{
    m_zstream.next_out = m_out + m_end;
    m_zstream.avail_out = static_cast<uInt>(sizeof m_out - m_end);
    const int result = inflate(&m_zstream, Z_SYNC_FLUSH);
    m_end = sizeof m_out - m_zstream.avail_out;
    // A full output buffer may leave inflated bytes inside zlib.
    m_outputPending = m_zstream.avail_out == 0;
    if (result == Z_OK || result == Z_BUF_ERROR)
        return true;
    if (result == Z_STREAM_END)
        return corrupt("the zlib stream ended");
    return corrupt(m_zstream.msg ? m_zstream.msg : "not a zlib stream");
}
