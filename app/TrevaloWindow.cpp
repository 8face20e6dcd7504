// The main window's construction, lifecycle and communication thread.
#include "TrevaloWindow.h"

#include "KeyboardWindow.h"
#include "ServerSelection.h"
#include "TrevaloApp.h"
#include "VncPrefs.h"
#include "args.h"
#include "deskfeed.h"

#include <cstdio>
#include <cstring>

int g_ciArgs = 0;
char** g_ppszArgs = nullptr;

namespace {

// Digits shifting to symbols, letters and punctuation, every big key, and Enter, Tab and Esc.
constexpr uint32_t kMainKeyboardFlags = 126 | kKbdControlRow;

timeval timeOfDay()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return now;
}

} // namespace

TrevaloWindow::TrevaloWindow()
    : m_timeSource(timeOfDay)
{
    timeLastMouseMove = m_timeSource();
    buildKeymaps();
    computeInitialGeometry();
    SetFocus(true);

    m_pKeyboard = std::make_unique<KeyboardWindow>(kMainKeyboardFlags);
    m_pKeyboard->RegisterOnEntryCallback(keyHandler, this);
    AddChild(m_pKeyboard.get());
}

TrevaloWindow::~TrevaloWindow()
{
    stopCommThread();
    releaseScaler();
}

void TrevaloWindow::OnMaterialize()
{
    applyProtocolSetting(VncPrefs().getViewerSetting("protocol").GetCString());
    for (int i = 0; i < g_ciArgs; ++i) {
        std::printf(" Checking arg: %d\n", i);
        if (std::strcmp(g_ppszArgs[i], "-m") == 0) {
            std::printf(" -m found \n");
            if (i + 1 < g_ciArgs)
                setKeymap(g_ppszArgs[i + 1]);
            break;
        }
    }

    // main has parsed the command line into the connection target.
    if (connectToVncServerRaw() != 0) {
        std::printf("Couldn't connect, asking for user input\n");
        promptForServer();
    } else {
        std::printf("Connected, showing the window\n");
        setupVncWindow();
    }
}

void TrevaloWindow::OnVanish()
{
    stopCommThread();
    releaseScaler();
    CascadeApp::s_pTheApp->Terminate(0);
}

void TrevaloWindow::OnPaint(CascadeBitmap& bitmap)
{
    // A transparent hole: the desktop shows through it from the video plane below.
    bitmap.FillRect(GetRectAbsolute(), CascadeColor(0));
}

void TrevaloWindow::promptForServer()
{
    static_cast<TrevaloApp*>(CascadeApp::s_pTheApp)->pServerSelection->Materialize(kAppNormal);
    CascadeWindow::RedrawScreen();
}

void TrevaloWindow::startCommThread()
{
    m_commArgs = { g_ciArgs, g_ppszArgs, m_pScalerVRAM, &m_bStopThread };
    threadVncComm = std::thread(vncCommThreadWorker, &m_commArgs);
}

void TrevaloWindow::stopCommThread()
{
    if (!threadVncComm.joinable())
        return;
    deskfeed_stop(&m_bStopThread);
    threadVncComm.join();
}

void* vncCommThreadWorker(void* pData)
{
    auto* args = static_cast<args_t*>(pData);
    if (handleVncComm(args->pvram, args->pbStop) == kCommLost) {
        // Windows belong to the framework thread: end the application from there.
        CascadeApp::s_pTheApp->Post([] {
            std::fputs("Connection to server lost\n", stderr);
            CascadeApp::s_pTheApp->Terminate(1);
        });
    }
    return nullptr;
}
