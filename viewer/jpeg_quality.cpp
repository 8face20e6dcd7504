// The rate is measured over samples of at least sampleBytes, so that small updates, whose time
// is mostly the round trip, do not count alone. A sample must clear the threshold by a margin
// before the level changes, so that a rate near it does not send a new list with every sample.
#include "jpeg_quality.h"

namespace {

constexpr int fastLevel = 8;
constexpr int slowLevel = 6;
constexpr uint64_t sampleBytes = 256 * 1024;
constexpr double margin = 0.125;

int startLevel(QualityChoice choice, bool sameMachine)
{
    switch (choice.kind) {
    case QualityChoice::Kind::Fixed:
        return choice.level;
    case QualityChoice::Kind::Lossless:
        return noJpegQuality;
    case QualityChoice::Kind::Auto:
        break;
    }
    // A home network is fast until the updates show otherwise.
    return sameMachine ? noJpegQuality : fastLevel;
}

} // namespace

JpegQuality::JpegQuality(QualityChoice choice, bool sameMachine, bool tightOffered)
    : m_adapts(tightOffered && !sameMachine && choice.kind == QualityChoice::Kind::Auto)
    , m_level(startLevel(choice, sameMachine))
{
}

bool JpegQuality::noteUpdate(uint64_t bytes, std::chrono::steady_clock::duration elapsed)
{
    if (!m_adapts)
        return false;
    m_bytes += bytes;
    m_elapsed += elapsed;
    if (m_bytes < sampleBytes)
        return false;
    const double seconds = std::chrono::duration<double>(m_elapsed).count();
    const double rate = seconds > 0 ? m_bytes * 8 / seconds : thresholdBitsPerSecond * 2;
    m_bytes = 0;
    m_elapsed = {};
    int level = m_level;
    if (rate > thresholdBitsPerSecond * (1 + margin))
        level = fastLevel;
    else if (rate < thresholdBitsPerSecond * (1 - margin))
        level = slowLevel;
    if (level == m_level)
        return false;
    m_level = level;
    return true;
}
