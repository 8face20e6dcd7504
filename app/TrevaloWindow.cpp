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
    , m_driver([this](const ConnectOutcome& outcome) { onConnectOutcome(outcome); },
          [this] { onConnectionLost(); })
{
    timeLastMouseMove = m_timeSource();
    buildKeymaps();
    computeInitialGeometry();
    SetFocus(true);

    m_pKeyboard = std::make_unique<KeyboardWindow>(kMainKeyboardFlags);
    m_pKeyboard->RegisterOnEntryCallback(keyHandler, this);
    AddChild(m_pKeyboard.get());
    AddChild(&m_localPointer);
}

TrevaloWindow::~TrevaloWindow()
{
    m_driver.stop();
    releaseScaler();
}

void TrevaloWindow::OnMaterialize()
{
    const VncPrefs prefs;
    applyProtocolSetting(prefs.getViewerSetting("protocol").GetCString());
    applySecuritySetting(prefs.getViewerSetting("security").GetCString());
    applyZrleSetting(prefs.getViewerSetting("zrle").GetCString());
    applyTightSetting(prefs.getViewerSetting("tight").GetCString());
    applyQualitySetting(prefs.getViewerSetting("quality").GetCString());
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
    if (!pszServer) {
        // Started without a server: straight to the picker, with nothing failed to tell.
        std::printf("Couldn't connect, asking for user input\n");
        promptForServer();
        return;
    }
    connectToTarget();
}

void TrevaloWindow::OnVanish()
{
    m_driver.stop();
    releaseScaler();
    CascadeApp::s_pTheApp->Terminate(0);
}

void TrevaloWindow::OnPaint(CascadeBitmap& bitmap)
{
    // A transparent hole: the desktop shows through it from the video plane below.
    bitmap.FillRect(GetRectAbsolute(), CascadeColor(0));
}
