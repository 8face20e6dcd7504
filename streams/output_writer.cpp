// The writer thread of each stream, and what a fork does to the streams.
#include "output_streams.h"
#include "stream_descriptor.h"

#include <csignal>
#include <memory>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace {

// Every instance, for the fork handlers, which have no other way to reach them.
std::mutex instancesLock;
OutputStreams* instances = nullptr;

} // namespace

void OutputStreams::startWriter(Lane& lane)
{
    // A child forked from a process with threads may only make async-signal-safe calls, which
    // starting a thread is not: its backlog waits for flushIfPossible.
    if (lane.writerStarted || s_inForkedChild) {
        return;
    }
    // The program's signals go to its own threads, whose waits they are meant to end.
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    try {
        std::thread([this, &lane] { runWriter(lane); }).detach();
        lane.writerStarted = true;
    } catch (const std::system_error&) {
        // No thread now: the backlog waits for flushIfPossible, or the next try.
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void OutputStreams::runWriter(Lane& lane)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return frontMayGo(lane); });
        BacklogChunk chunk = lane.backlog.takeFront();
        lane.writing = true;
        lane.writingOrder = chunk.order;
        lock.unlock();
        lane.descriptor.writeWhenTaken(chunk.bytes);
        lock.lock();
        lane.leadsToTerminal = lane.descriptor.leadsToTerminal();
        lane.writing = false;
        m_changed.notify_all();
    }
}

bool OutputStreams::s_inForkedChild = false;

// Set before main, so that a child forked at any time knows it is one.
const bool OutputStreams::s_forksHandled
    = pthread_atfork(
          lockAllForFork, [] { unlockAllAfterFork(false); }, [] { unlockAllAfterFork(true); })
    == 0;

void OutputStreams::lockAllForFork()
{
    instancesLock.lock();
    for (OutputStreams* each = instances; each; each = each->m_nextForFork) {
        each->m_lock.lock();
    }
}

void OutputStreams::registerForFork(OutputStreams& streams)
{
    std::lock_guard lock(instancesLock);
    streams.m_nextForFork = instances;
    instances = &streams;
}

void OutputStreams::unlockAllAfterFork(bool inChild)
{
    s_inForkedChild = s_inForkedChild || inChild;
    for (OutputStreams* each = instances; each; each = each->m_nextForFork) {
        each->unlockAfterFork(inChild);
    }
    instancesLock.unlock();
}

void OutputStreams::unlockAfterFork(bool inChild)
{
    if (inChild) {
        // The parent writes what it had taken, with writers the child does not have; the child
        // starts afresh.
        for (Lane* each : { &m_output, &m_error }) {
            each->backlog.clear();
            each->dropped.take();
            each->writing = false;
            each->descriptor.forget();
            each->leadsToTerminal = isTerminal(each->fd());
        }
        m_buffer.text.clear();
        m_buffer.texts = 0;
        std::construct_at(&m_changed);
    }
    m_lock.unlock();
}
