// The engine's background thread, driven from the framework thread: a connection attempt
// (connect and set-up on a thread of its own, so the TV stays responsive), then, once the
// window has made the video memory ready, the update loop. How each ends comes back on the run
// loop through CascadeApp::Post, after the thread has been joined; so the connection state
// (hostname, port, si, rfbsock, desktopName) is written only by the thread, and read here only
// after it reported. At most one thread at a time; quit signals are blocked in it, so that they
// reach the run loop and never interrupt a connect or a read.
//
// Framework thread only. The owner sets the target (processArgs, the picker) before connect.
#pragma once

#include "connect_outcome.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class ConnectionDriver {
public:
    using OutcomeHandler = std::function<void(const ConnectOutcome&)>;
    using LostHandler = std::function<void()>;

    // onOutcome hears how each attempt ended (never of a Cancelled one); onLost that the
    // update loop lost the connection.
    ConnectionDriver(OutcomeHandler onOutcome, LostHandler onLost);
    // Stops whatever runs.
    ~ConnectionDriver();

    // Starts an attempt on the current target. Does nothing while a thread runs.
    void connect();
    // After a Connected outcome: runs the update loop over the video memory pvram.
    void startUpdates(void* pvram);
    // The orderly stop: stop flag, connection shut down, thread joined, socket closed. No
    // failure diagnostics, no report. Does nothing when nothing runs.
    void stop();
    // Asks the running thread to stop without waiting for it: for a hook that the thread
    // itself waits on. stop() joins it afterwards.
    void requestStop() { m_bStopThread = true; }
    const std::atomic<bool>& stopFlag() const { return m_bStopThread; }
    bool IsBusy() const { return m_thread.joinable(); }
    // From connect until its outcome has been handed over, or the attempt was stopped.
    bool IsConnecting() const { return m_bConnecting; }

private:
    // Starts body on a thread of its own, with the quit signals blocked in it.
    void launch(std::function<void()> body);
    // Joins the finished thread, then hands over on the run loop; a report of a thread that
    // was stopped meanwhile is dropped.
    void report(uint64_t thread, std::function<void()> handOver);

    OutcomeHandler m_onOutcome;
    LostHandler m_onLost;
    std::atomic<bool> m_bStopThread { false };
    bool m_bConnecting = false;
    std::thread m_thread;
    // Counts the threads started and stopped, so that a late report finds out it is stale.
    uint64_t m_threadNumber = 0;
};
