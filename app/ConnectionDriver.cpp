#include "ConnectionDriver.h"

#include "Cascade.h"
#include "deskfeed.h"

#include <csignal>
#include <pthread.h>

ConnectionDriver::ConnectionDriver(OutcomeHandler onOutcome, LostHandler onLost)
    : m_onOutcome(std::move(onOutcome))
    , m_onLost(std::move(onLost))
{
}

ConnectionDriver::~ConnectionDriver()
{
    stop();
}

void ConnectionDriver::connect()
{
    if (IsBusy())
        return;
    m_bStopThread = false;
    m_bConnecting = true;
    deskfeed_arm();
    launch([this, thread = m_threadNumber + 1] {
        const ConnectOutcome outcome = deskfeed_connect();
        if (outcome.failure == ConnectFailure::Cancelled)
            return;
        report(thread, [this, outcome] {
            m_bConnecting = false;
            m_onOutcome(outcome);
        });
    });
}

void ConnectionDriver::startUpdates(void* pvram)
{
    if (IsBusy())
        return;
    launch([this, pvram, thread = m_threadNumber + 1] {
        if (handleVncComm(pvram, &m_bStopThread) == kCommLost)
            report(thread, [this] {
                deskfeed_close();
                m_onLost();
            });
    });
}

void ConnectionDriver::stop()
{
    if (!IsBusy())
        return;
    ++m_threadNumber;
    m_bConnecting = false;
    deskfeed_cancel(&m_bStopThread);
    m_thread.join();
    deskfeed_close();
}

void ConnectionDriver::launch(std::function<void()> body)
{
    sigset_t quit;
    sigemptyset(&quit);
    for (int sig : { SIGINT, SIGTERM, SIGQUIT })
        sigaddset(&quit, sig);
    sigset_t previous;
    // A new thread inherits the mask: block, start, unblock here again.
    pthread_sigmask(SIG_BLOCK, &quit, &previous);
    ++m_threadNumber;
    m_thread = std::thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ConnectionDriver::report(uint64_t thread, std::function<void()> handOver)
{
    // The thread's last act: the run loop joins it before anything reads what it wrote.
    CascadeApp::s_pTheApp->Post([this, thread, handOver = std::move(handOver)] {
        if (thread != m_threadNumber || !IsBusy())
            return;
        m_thread.join();
        handOver();
    });
}
