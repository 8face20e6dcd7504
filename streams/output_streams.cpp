#include "output_streams.h"

#include "stream_descriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

OutputStreams::OutputStreams(int outputFd, int errorFd)
    : m_output(outputFd)
    , m_error(errorFd)
{
    m_buffer.text.reserve(kBufferBytes);
}

OutputStreams& OutputStreams::over(int outputFd, int errorFd)
{
    // Never deleted: a writer may be blocked on a stream for as long as the process runs.
    OutputStreams* streams = new OutputStreams(outputFd, errorFd);
    registerForFork(*streams);
    return *streams;
}

OutputStreams& OutputStreams::standard()
{
    static OutputStreams& streams = []() -> OutputStreams& {
        OutputStreams& made = over(STDOUT_FILENO, STDERR_FILENO);
        // What the streams take at once still goes out at the end; nothing there waits.
        std::atexit([] { standard().flushIfPossible(); });
        return made;
    }();
    return streams;
}

namespace {

// Leaves errno as the caller had it: a caller may print a diagnostic between a failing call and
// its look at that call's errno.
class ErrnoKept {
public:
    ErrnoKept()
        : m_saved(errno)
    {
    }
    ~ErrnoKept() { errno = m_saved; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    int m_saved;
};

} // namespace

void OutputStreams::write(StandardStream stream, std::string_view text, const DropTally& tally)
{
    const ErrnoKept errnoKept;
    std::unique_lock lock(m_lock);
    Lane& target = lane(stream);
    // The buffer was written before: text may not pass it on the way to the same reader.
    const bool bufferStuck = !letBufferOut(lock, WhenStuck::Keep)
        && (stream == StandardStream::Output || reachTheSameReader(m_output.fd(), target.fd()));
    if (bufferStuck || !take(lock, target, text)) {
        target.dropped.add(text, tally);
    }
}

void OutputStreams::print(StandardStream stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printList(stream, format, args);
    va_end(args);
}

void OutputStreams::printList(StandardStream stream, const char* format, va_list args)
{
    const ErrnoKept errnoKept;
    va_list again;
    va_copy(again, args);
    char text[512];
    const int length = vsnprintf(text, sizeof text, format, args);
    if (length >= 0 && static_cast<size_t>(length) < sizeof text) {
        write(stream, std::string_view(text, static_cast<size_t>(length)));
    } else if (length >= 0) {
        std::string longer(static_cast<size_t>(length), '\0');
        vsnprintf(longer.data(), longer.size() + 1, format, again);
        write(stream, longer);
    }
    va_end(again);
}

void OutputStreams::buffer(std::string_view text, const DropTally& tally)
{
    const ErrnoKept errnoKept;
    std::unique_lock lock(m_lock);
    if (m_buffer.text.size() + text.size() > kBufferBytes && !letBufferOut(lock, WhenStuck::Keep)) {
        m_output.dropped.add(text, tally);
        return;
    }
    // No buffer holds it: it goes as a written text does.
    if (text.size() > kBufferBytes) {
        if (!take(lock, m_output, text)) {
            m_output.dropped.add(text, tally);
        }
        return;
    }
    m_buffer.text.append(text);
    m_buffer.tally = &tally;
    ++m_buffer.texts;
    if (m_output.leadsToTerminal && text.find('\n') != std::string_view::npos) {
        letBufferOut(lock, WhenStuck::Keep);
    }
}

void OutputStreams::flushIfPossible()
{
    const ErrnoKept errnoKept;
    std::unique_lock lock(m_lock);
    letBufferOut(lock, WhenStuck::Keep);
    writeBacklogNow(lock, m_output);
    writeBacklogNow(lock, m_error);
}

void OutputStreams::endBuffer()
{
    const ErrnoKept errnoKept;
    std::unique_lock lock(m_lock);
    letBufferOut(lock, WhenStuck::Drop);
    writeBacklogNow(lock, m_output);
    writeBacklogNow(lock, m_error);
}

bool OutputStreams::earlierTextWaits(Lane& lane, uint64_t order)
{
    const Lane& other = otherLane(lane);
    const bool earlier = (other.writing && other.writingOrder < order)
        || (!other.backlog.empty() && other.backlog.frontOrder() < order);
    return earlier && reachTheSameReader(lane.fd(), other.fd());
}

bool OutputStreams::goesOutNow(Lane& lane)
{
    return lane.backlog.empty() && !lane.writing && !earlierTextWaits(lane, m_clock + 1)
        && takesBytesAtOnce(lane.fd());
}

bool OutputStreams::frontMayGo(Lane& lane)
{
    return !lane.backlog.empty() && !lane.writing
        && !earlierTextWaits(lane, lane.backlog.frontOrder());
}

bool OutputStreams::take(std::unique_lock<std::mutex>& lock, Lane& lane, std::string_view text)
{
    if (goesOutNow(lane)) {
        // Taken before the write: whatever is dropped meanwhile counts towards the next note.
        const DroppedText noted = std::exchange(lane.dropped, DroppedText());
        const std::string note = noted.note();
        const uint64_t order = ++m_clock;
        const size_t written = writeClaimed(lock, lane, order, note, text);
        if (written > 0 || lane.backlog.hasRoomFor(note.size() + text.size())) {
            putBackUnwritten(lane, order, note, text, written);
            return true;
        }
        lane.dropped.addEarlier(noted);
        return false;
    }
    const std::string note = lane.dropped.note();
    if (!lane.backlog.hasRoomFor(note.size() + text.size())) {
        return false;
    }
    lane.dropped.take();
    lane.backlog.append(note, m_clock, kMostInOneWrite);
    lane.backlog.append(text, m_clock, kMostInOneWrite);
    startWriter(lane);
    m_changed.notify_all();
    return true;
}

size_t OutputStreams::writeClaimed(std::unique_lock<std::mutex>& lock, Lane& lane, uint64_t order,
    std::string_view first, std::string_view second)
{
    lane.writing = true;
    lane.writingOrder = order;
    lock.unlock();
    const size_t written = lane.descriptor.writeAtOnce(first, second);
    lock.lock();
    lane.leadsToTerminal = lane.descriptor.leadsToTerminal();
    lane.writing = false;
    m_changed.notify_all();
    return written;
}

void OutputStreams::putBackUnwritten(
    Lane& lane, uint64_t order, std::string_view first, std::string_view second, size_t written)
{
    if (written == first.size() + second.size()) {
        return;
    }
    // Taken already, and before anything taken meanwhile: it goes first, room or not.
    std::string rest = std::string(first).append(second).substr(written);
    lane.backlog.putBack({ order, std::move(rest) });
    startWriter(lane);
    m_changed.notify_all();
}

bool OutputStreams::letBufferOut(std::unique_lock<std::mutex>& lock, WhenStuck whenStuck)
{
    if (m_buffer.text.empty()) {
        return true;
    }
    std::string text;
    text.swap(m_buffer.text);
    const DropTally& tally = *m_buffer.tally;
    const unsigned texts = m_buffer.texts;
    m_buffer.texts = 0;
    if (!take(lock, m_output, text)) {
        if (whenStuck == WhenStuck::Keep) {
            m_buffer.text.swap(text);
            m_buffer.texts = texts;
            return false;
        }
        m_output.dropped.add(text, tally, texts);
    }
    // The buffer keeps its room, unless another thread has filled it meanwhile.
    if (m_buffer.text.empty()) {
        text.clear();
        m_buffer.text.swap(text);
    }
    return true;
}

void OutputStreams::writeBacklogNow(std::unique_lock<std::mutex>& lock, Lane& lane)
{
    while (frontMayGo(lane) && takesBytesAtOnce(lane.fd())) {
        const BacklogChunk chunk = lane.backlog.takeFront();
        const size_t written = writeClaimed(lock, lane, chunk.order, chunk.bytes);
        if (written < chunk.bytes.size()) {
            putBackUnwritten(lane, chunk.order, chunk.bytes, {}, written);
            return;
        }
    }
}

void printOutput(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputStreams::standard().printList(StandardStream::Output, format, args);
    va_end(args);
}

void printError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputStreams::standard().printList(StandardStream::Error, format, args);
    va_end(args);
}
