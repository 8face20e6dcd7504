// The application object and its run loop. Exactly one exists (a static object in the program);
// its constructor publishes it in s_pTheApp. Run attaches the first display backend that
// opens, calls OnAppInit, and then, until Terminate: delivers remote keys, runs posted functions,
// repaints what was marked and presents a frame when a plane changed (at most 60 a second).
// When the loop ends, the materialised windows vanish (their OnVanish runs on this thread)
// before Run returns.
//
// Threads: everything runs on the thread that called Run, except Terminate, Post and the
// quit flag, which any thread may use. PostAfter and SetClock belong to the run loop's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CascadeBackend;

class CascadeApp {
public:
    // The running application; set by the constructor, cleared by the destructor.
    static CascadeApp* s_pTheApp;

    CascadeApp();
    virtual ~CascadeApp();
    CascadeApp(const CascadeApp&) = delete;
    CascadeApp& operator=(const CascadeApp&) = delete;

    // Called once, on the run loop, after the backend has opened.
    virtual void OnAppInit();
    // Called with every remote key before it is routed to the windows, on the run loop; true
    // takes the key, which then goes to no window: for keys that mean the same everywhere.
    virtual bool OnKeyBeforeRouting(unsigned long key, bool bDown);
    // Called once, by the first Terminate, on the thread that called it: for waits on other
    // threads that must give up now.
    virtual void OnTerminate();

    // Runs the application on the first backend that opens and returns the terminate code.
    // When no backend opens, writes why to stderr and returns 1.
    int Run(int argc, char** argv);
    // The same on a given backend, which the caller owns and has not opened.
    int RunOn(CascadeBackend& backend);

    // Ends the run loop with code as Run's result; the first request wins. Any thread.
    void Terminate(int code);
    // Runs fn on the run loop, in posting order. Any thread; functions still queued when the
    // loop ends are dropped.
    void Post(std::function<void()> fn);
    // Hands a remote key from an input source beside the backend (evdev remotes) to the
    // focused window on the run loop, routed as the backend's own keys are. Any thread.
    void PostRemoteKey(unsigned long key, bool bDown);
    // The loop terminates with code 0 once *flag reads true (checked at least every 100 ms,
    // so a signal handler may set it). The flag must outlive the run. Null stops watching.
    void WatchQuitFlag(const std::atomic<bool>* flag);

    // Reads the time that PostAfter counts in; tests put their own clock in and step it.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock);
    // The time on that clock. Run loop's thread.
    std::chrono::steady_clock::time_point Now() const { return m_clock(); }
    // Runs fn on the run loop once delay has passed on the clock, after the functions posted
    // before it is due. There is no cancel: a function that may be stale checks for itself.
    // Functions still waiting when the loop ends are dropped.
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> fn);

    // The pieces of RunOn, for tests that step the loop on a headless backend: Start opens
    // the backend (false, with the reason on stderr, when it does not open) and calls
    // OnAppInit; RunUntilIdle delivers the pending input, runs the posted functions and
    // repaints until nothing is left; Finish vanishes the windows, detaches the backend and
    // returns the terminate code (0 when none was requested).
    bool Start(CascadeBackend& backend);
    void RunUntilIdle();
    int Finish();
    bool IsTerminating() const { return m_bTerminating.load(); }
    // Whether the output is the console's screen (a box's TV, no desktop around it); false
    // while no backend is attached.
    bool ShowsOnConsole();
    // The platform's own settings (section [cascade]) that could not be used, one line each,
    // as standard error said them: for the application to show where the user sees it.
    static std::vector<std::string> PlatformSettingProblems();

    // Wakes the run loop from a wait. Any thread.
    void Wake();

private:
    // Start without the report: opens the backend and attaches it; false with the reason.
    bool Attach(CascadeBackend& backend, std::string& whyNot);
    // The rest of Start, once attached: the first paint is marked and OnAppInit runs.
    void Begin();
    // The loop of RunOn after a successful Start, until Terminate.
    void RunLoop();
    // One round of pending input, posted functions and the quit flag; true when any ran.
    bool ProcessPending();
    bool RunPosted();
    // Runs the timed functions that are due; true when any ran.
    bool RunDue();
    // Time until the next timed function is due, at most limitMs.
    uint32_t MsUntilDue(uint32_t limitMs) const;
    void CheckQuitFlag();
    void PumpInput(uint32_t timeoutMs);

    std::atomic<bool> m_bTerminating { false };
    std::atomic<const std::atomic<bool>*> m_pQuitFlag { nullptr };
    std::mutex m_lock; // guards what the other threads touch: the fields below
    int m_exitCode = 0;
    std::deque<std::function<void()>> m_posted;
    CascadeBackend* m_pBackend = nullptr;
    // Run loop's thread only.
    Clock m_clock;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_timed;
};
