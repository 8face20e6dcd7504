// The main window's construction, lifecycle and communication thread.
#include "TrevaloWindow.h"

#include "KeyboardWindow.h"
#include "output_streams.h"

#include <cstdio>
#include <cstring>

namespace {

// Digits shifting to symbols, letters and punctuation, every big key, Enter, Tab, Esc and ':'.
constexpr uint32_t kMainKeyboardFlags = 126 | kKbdControlRow | kKbdColonKey;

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
    AddChild(&m_localPointer);
}

TrevaloWindow::~TrevaloWindow()
{
    releaseDesktop();
}

void TrevaloWindow::setCommandLine(int argc, char** argv)
{
    m_argc = argc;
    m_argv = argv;
}

void TrevaloWindow::OnMaterialize()
{
    for (int i = 0; i < m_argc; ++i) {
        printOutput(" Checking arg: %d\n", i);
        if (std::strcmp(m_argv[i], "-m") == 0) {
            printOutput(" -m found \n");
            if (i + 1 < m_argc)
                setKeymap(m_argv[i + 1]);
            break;
        }
    }
}

void TrevaloWindow::OnVanish()
{
    if (m_onVanish)
        m_onVanish();
    releaseDesktop();
    CascadeApp::s_pTheApp->Terminate(0);
}

void TrevaloWindow::OnPaint(CascadeBitmap& bitmap)
{
    // A transparent hole: the desktop shows through it from the video plane below.
    bitmap.FillRect(GetRectAbsolute(), CascadeColor(0));
}
