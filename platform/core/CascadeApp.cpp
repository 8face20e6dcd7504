#include "CascadeApp.h"

#include "CascadeBackend.h"
#include "CascadeDisplay.h"
#include "CascadePlatformSettings.h"
#include "CascadeWindowTree.h"
#include "output_streams.h"

#include <algorithm>
#include <cstdio>

CascadeApp* CascadeApp::s_pTheApp = nullptr;

namespace {

// Without a quit flag nothing needs polling; the wait is bounded anyway so that a lost
// wake-up costs a second at most.
constexpr uint32_t kIdleWaitMs = 1000;
constexpr uint32_t kQuitFlagPollMs = 100;

// Hands the backend's keys to the application and then the window tree, unless the loop is
// ending.
class KeyRouter final : public CascadeInputSink {
public:
    explicit KeyRouter(CascadeApp& app)
        : m_app(app)
    {
    }

    void OnRemoteKey(unsigned long key, bool bDown) override
    {
        ++m_delivered;
        if (!m_app.IsTerminating() && !m_app.OnKeyBeforeRouting(key, bDown))
            CascadeWindowTree::Get().RouteKey(key, bDown);
    }
    bool Delivered() const { return m_delivered > 0; }

private:
    CascadeApp& m_app;
    unsigned m_delivered = 0;
};

} // namespace

CascadeApp::CascadeApp()
    : m_clock(std::chrono::steady_clock::now)
{
    s_pTheApp = this;
}

CascadeApp::~CascadeApp()
{
    if (s_pTheApp == this)
        s_pTheApp = nullptr;
}

void CascadeApp::OnAppInit() { }

bool CascadeApp::OnKeyBeforeRouting(unsigned long, bool)
{
    return false;
}

void CascadeApp::OnTerminate() { }

int CascadeApp::RunOn(CascadeBackend& backend)
{
    if (!Start(backend))
        return 1;
    RunLoop();
    return Finish();
}

void CascadeApp::RunLoop()
{
    CascadeDisplay& display = CascadeDisplay::Get();
    while (!IsTerminating()) {
        while (ProcessPending()) { }
        if (IsTerminating())
            break;
        display.Repaint();
        uint32_t waitMs = MsUntilDue(m_pQuitFlag.load() != nullptr ? kQuitFlagPollMs : kIdleWaitMs);
        if (display.HasFrameWaiting()) {
            const auto untilFrame = display.TimeUntilNextFrame();
            if (untilFrame.count() == 0) {
                display.Present();
                continue;
            }
            waitMs = uint32_t((untilFrame.count() + 999) / 1000);
        }
        PumpInput(waitMs);
    }
}

bool CascadeApp::Start(CascadeBackend& backend)
{
    std::string whyNot;
    if (!Attach(backend, whyNot)) {
        printError(
            "cascade: the %s display does not open: %s\n", backend.GetName(), whyNot.c_str());
        return false;
    }
    Begin();
    return true;
}

bool CascadeApp::Attach(CascadeBackend& backend, std::string& whyNot)
{
    if (!CascadeDisplay::Get().Open(backend, whyNot))
        return false;
    std::lock_guard guard(m_lock);
    m_pBackend = &backend;
    return true;
}

bool CascadeApp::ShowsOnConsole()
{
    std::lock_guard guard(m_lock);
    return m_pBackend != nullptr && m_pBackend->IsConsole();
}

std::vector<std::string> CascadeApp::PlatformSettingProblems()
{
    return CascadePlatformSettings::Get().problems;
}

void CascadeApp::Begin()
{
    CascadeWindow::RedrawScreen();
    OnAppInit();
}

void CascadeApp::RunUntilIdle()
{
    while (ProcessPending()) { }
    CascadeDisplay& display = CascadeDisplay::Get();
    display.Repaint();
    if (display.HasFrameWaiting())
        display.Present();
}

int CascadeApp::Finish()
{
    // Topmost first, as the windows went up; a window's OnVanish may stop threads that still
    // write into memory the display reads, so the display stays attached until all are gone.
    const std::vector<CascadeWindow*> shown = CascadeWindowTree::Get().GetShown();
    for (auto window = shown.rbegin(); window != shown.rend(); ++window)
        (*window)->Vanish();
    CascadeDisplay::Get().Close();
    std::lock_guard guard(m_lock);
    m_pBackend = nullptr;
    m_posted.clear();
    m_timed.clear();
    const int code = m_exitCode;
    m_exitCode = 0;
    m_bTerminating.store(false);
    return code;
}

void CascadeApp::Terminate(int code)
{
    {
        std::lock_guard guard(m_lock);
        if (m_bTerminating.load())
            return;
        m_exitCode = code;
        m_bTerminating.store(true);
    }
    OnTerminate();
    Wake();
}

void CascadeApp::Post(std::function<void()> fn)
{
    {
        std::lock_guard guard(m_lock);
        m_posted.push_back(std::move(fn));
    }
    Wake();
}

void CascadeApp::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

void CascadeApp::PostAfter(std::chrono::milliseconds delay, std::function<void()> fn)
{
    m_timed.emplace(m_clock() + delay, std::move(fn));
}

bool CascadeApp::RunDue()
{
    bool bRan = false;
    // A function may post more; only those due now run in this round.
    const auto now = m_clock();
    while (!m_timed.empty() && m_timed.begin()->first <= now && !IsTerminating()) {
        std::function<void()> fn = std::move(m_timed.begin()->second);
        m_timed.erase(m_timed.begin());
        fn();
        bRan = true;
    }
    return bRan;
}

uint32_t CascadeApp::MsUntilDue(uint32_t limitMs) const
{
    if (m_timed.empty())
        return limitMs;
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(m_timed.begin()->first - m_clock());
    return uint32_t(std::clamp<long long>(left.count(), 0, limitMs));
}

void CascadeApp::PostRemoteKey(unsigned long key, bool bDown)
{
    Post([this, key, bDown] { KeyRouter(*this).OnRemoteKey(key, bDown); });
}

void CascadeApp::WatchQuitFlag(const std::atomic<bool>* flag)
{
    m_pQuitFlag.store(flag);
    Wake();
}

void CascadeApp::Wake()
{
    std::lock_guard guard(m_lock);
    if (m_pBackend != nullptr)
        m_pBackend->Wake();
}

bool CascadeApp::ProcessPending()
{
    if (IsTerminating())
        return false;
    KeyRouter router(*this);
    m_pBackend->PumpEvents(router, 0);
    const bool bPosted = RunPosted();
    const bool bDue = RunDue();
    CheckQuitFlag();
    return (router.Delivered() || bPosted || bDue) && !IsTerminating();
}

void CascadeApp::PumpInput(uint32_t timeoutMs)
{
    KeyRouter router(*this);
    m_pBackend->PumpEvents(router, timeoutMs);
}

bool CascadeApp::RunPosted()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard guard(m_lock);
        batch.swap(m_posted);
    }
    for (auto& fn : batch) {
        if (IsTerminating())
            break;
        fn();
    }
    return !batch.empty();
}

void CascadeApp::CheckQuitFlag()
{
    const std::atomic<bool>* flag = m_pQuitFlag.load();
    if (flag != nullptr && flag->load())
        Terminate(0);
}
