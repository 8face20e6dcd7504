// A backend without a display, for tests: the output is a bitmap in memory, the remote keys are
// fed by the test, and the composed picture (what a television would show) can be taken as a
// bitmap or a PNG. Construct it directly and hand it to CascadeApp::Start or RunOn.
//
// Threads: the Feed calls and Wake from any thread; the rest on the framework thread.
#pragma once

#include "CascadeBackend.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

class HeadlessBackend final : public CascadeBackend {
public:
    HeadlessBackend() = default;

    // Queues input for the run loop: a press, a release, or a press followed by its release.
    void FeedKeyDown(unsigned long key);
    void FeedKeyUp(unsigned long key);
    void FeedKey(unsigned long key);

    // The output now: the shown video plane scaled (nearest pixel) into its destination and
    // crop, black elsewhere, with the last presented graphics plane blended over it by alpha.
    // Opaque, output-sized; empty before Open.
    CascadeBitmap ComposeFrame() const;
    // ComposeFrame written as a PNG; false when it cannot be written.
    bool SaveFramePng(const std::string& path) const;
    // Frames presented so far.
    uint32_t GetPresentCount() const { return m_presentCount; }

    const char* GetName() const override { return "headless"; }
    bool Open(const CascadeDims& output, std::string& whyNot) override;
    void PumpEvents(CascadeInputSink& sink, uint32_t timeoutMs) override;
    void Wake() override;
    void Present(const CascadeBitmap& graphics, const CascadeVideoPlane* video,
        const CascadeFrameChanges& changes) override;

private:
    std::mutex m_lock; // guards m_keys and m_bWoken
    std::condition_variable m_wakeup;
    std::deque<std::pair<unsigned long, bool>> m_keys;
    bool m_bWoken = false;
    CascadeBitmap m_graphics;
    uint32_t m_presentCount = 0;
};
