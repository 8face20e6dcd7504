// The application on the headless backend, for the app's tests: a settings store of its own
// (XDG_CONFIG_HOME in a scratch directory) holding the given servers, a command line, and the
// RFB events the viewer sends, decoded from what a fake server received. Header-only; one
// harness per test, on the test's thread (which is the framework thread).
#pragma once

#include "CascadeSettings.h"
#include "CommandLine.h"
#include "HeadlessBackend.h"
#include "TrevaloApp.h"
#include "fake_server.h"
#include "rfb_input_events.h"
#include "scratch_dir.h"
#include "session.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace apptest {

// True when color is within 2 of (r, g, b) in every channel: blending rounds.
inline bool colorNear(CascadeColor color, int r, int g, int b)
{
    return std::abs(color.Red() - r) <= 2 && std::abs(color.Green() - g) <= 2
        && std::abs(color.Blue() - b) <= 2;
}

// A loopback port that nothing listens on.
inline int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

class AppHarness {
public:
    // The keysym the harness sends itself to mark the end of what a step sent.
    static constexpr uint32_t kSentinelKeysym = 0x5E9713;

    // servers: the stored server list, as the user sees the names (host:display).
    explicit AppHarness(const std::vector<std::string>& servers = {})
    {
        setenv("XDG_CONFIG_HOME", m_scratch.path().c_str(), 1);
        quit_requested = false;
        CascadeSettings store(TREVALO_APP_ID);
        std::string list;
        for (std::string name : servers) {
            const size_t colon = name.rfind(':');
            if (colon != std::string::npos)
                name[colon] = ';';
            list += name + " ";
        }
        if (!servers.empty())
            store.WriteStringValue("ServerList", list);
    }

    // A value of the viewer's section of the store.
    void setViewerSetting(const std::string& key, const std::string& value)
    {
        CascadeSettings(TREVALO_APP_ID).WriteStringValue(key, value);
    }

    ~AppHarness()
    {
        if (m_pApp && !m_bFinished)
            m_pApp->Finish();
    }

    // A fake server with a size-by-size desktop, and the viewer's target for it.
    std::string serveDesktop(uint16_t width, uint16_t height)
    {
        m_pServer = std::make_unique<FakeServer>();
        m_pServer->serveSetup(width, height);
        return target(*m_pServer);
    }
    static std::string target(const FakeServer& server)
    {
        return server.host() + ":" + std::to_string(server.port());
    }

    // Builds the application and starts it with these arguments after the program name; with
    // bSettle, waits until the first connection attempt has ended.
    void start(const std::vector<std::string>& args, bool bSettle = true)
    {
        m_args = { "trevalo" };
        m_args.insert(m_args.end(), args.begin(), args.end());
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        m_argv.push_back(nullptr);
        const int argc = int(m_args.size());
        m_pApp = std::make_unique<TrevaloApp>();
        // As main does.
        m_pApp->setCommandLine(checkCommandLine(argc, m_argv.data()), argc, m_argv.data());
        // The pointer's clock stands still unless a test moves it; the first move comes
        // long after the window was built.
        gettimeofday(&m_now, nullptr);
        m_now.tv_sec += 10;
        window().setTimeSource([this] { return m_now; });
        // Timed posts (the spinner, cues, reconnect waits) run only when a test moves the
        // application's clock on.
        m_pApp->SetClock([this] { return m_appNow; });
        ASSERT_TRUE(m_pApp->Start(m_backend));
        if (bSettle)
            settle();
        else
            m_pApp->RunUntilIdle();
    }

    // Runs the loop until no connection attempt is under way (each ends within 10 s here).
    void settle()
    {
        m_pApp->RunUntilIdle();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (isConnecting() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_pApp->RunUntilIdle();
        }
        EXPECT_FALSE(isConnecting()) << "the connection attempt did not end";
    }

    // Starts against a fake desktop of that size with the extra arguments first.
    void startConnected(uint16_t width, uint16_t height, std::vector<std::string> args = {})
    {
        args.push_back(serveDesktop(width, height));
        start(args);
    }

    // A remote key pressed and released, and everything it causes handled, a connection
    // attempt included.
    void press(unsigned long key)
    {
        m_backend.FeedKey(key);
        settle();
    }
    // The same without waiting for an attempt it starts.
    void pressOnly(unsigned long key)
    {
        m_backend.FeedKey(key);
        m_pApp->RunUntilIdle();
    }

    // The input events sent since the last call: a sentinel key marks the end, so that
    // nothing sent before it can still be on its way.
    std::vector<InputEvent> takeInputEvents()
    {
        controller().sendKeyEvent(kSentinelKeysym, true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<InputEvent> events;
        while (std::chrono::steady_clock::now() < deadline) {
            events = decodeInputEvents(m_pServer->received());
            if (events.size() > m_nEventsTaken && events.back() == keyEvent(kSentinelKeysym, true))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (events.size() <= m_nEventsTaken || events.back() != keyEvent(kSentinelKeysym, true)) {
            ADD_FAILURE() << "the server never received the viewer's events";
            return {};
        }
        std::vector<InputEvent> fresh(events.begin() + long(m_nEventsTaken), events.end() - 1);
        m_nEventsTaken = events.size();
        return fresh;
    }

    // Waits until the communication thread has sent its first two update requests: it then
    // waits for the server's first message.
    void waitUntilUpdating()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t requests = 0;
        while (requests < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            requests = 0;
            decodeInputEvents(m_pServer->received(), &requests);
        }
        EXPECT_GE(requests, 2u) << "the communication thread sent no update requests";
    }

    // Moves the pointer's clock on.
    void advanceClock(int64_t milliseconds)
    {
        const int64_t usec = m_now.tv_usec + milliseconds * 1000;
        m_now.tv_sec += usec / 1000000;
        m_now.tv_usec = usec % 1000000;
    }

    // Moves the application's clock on and runs what became due; with bSettle, a connection
    // attempt it starts too.
    void advanceAppClock(std::chrono::milliseconds step, bool bSettle = true)
    {
        m_appNow += step;
        if (bSettle)
            settle();
        else
            m_pApp->RunUntilIdle();
    }

    // The fake server goes: its port refuses connections from now on.
    void dropServer() { m_pServer.reset(); }

    // Ends the run loop the way the program does and returns its status.
    int finish()
    {
        m_bFinished = true;
        return m_pApp->Finish();
    }

    TrevaloApp& app() { return *m_pApp; }
    TrevaloWindow& window() { return m_pApp->window(); }
    ConnectionController& controller() { return m_pApp->controller(); }
    ServerSelection& picker() { return m_pApp->picker(); }
    const NoticeWindow& notice() { return controller().notice(); }
    bool isConnecting() { return controller().IsConnecting(); }
    HeadlessBackend& backend() { return m_backend; }
    FakeServer& server() { return *m_pServer; }
    const ScratchDir& scratch() const { return m_scratch; }

private:
    ScratchDir m_scratch;
    HeadlessBackend m_backend;
    std::unique_ptr<FakeServer> m_pServer;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    std::unique_ptr<TrevaloApp> m_pApp;
    timeval m_now {};
    std::chrono::steady_clock::time_point m_appNow = std::chrono::steady_clock::now();
    bool m_bFinished = false;
    size_t m_nEventsTaken = 0;
};

} // namespace apptest
