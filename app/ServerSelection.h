// The server picker: a spinner of the stored servers under the title "Select a Server", shown
// when the command-line server cannot be reached. Select takes the shown server as the
// connection target and has the viewer window connect to it; the keyboard key closes it
// without connecting. With no stored servers it says so (or that the settings cannot be read),
// and Select only closes it. Closed without a server, it tells the viewer window, which says
// that no server is connected.
//
// A top-level window of its own, built and set up once by the application and never deleted.
// Framework thread only.
#pragma once

#include "Cascade.h"

#include <cstdint>
#include <memory>

class TrevaloWindow;

class ServerSelection : public CascadeSpinnerWidget {
public:
    // pMainWindow gets the focus back when the picker goes; pWindowVnc connects the picked one.
    ServerSelection(CascadeWindow* pMainWindow, TrevaloWindow* pWindowVnc);
    ~ServerSelection() override;

    // Places the picker, loads its bitmaps and fills its choices. Once, after construction.
    void Setup();
    // Title and choices of the current option page; back on the first server.
    void SetupCurrentOption();
    // Sets hostname, port and pszServer from the shown server. False, changing nothing, when
    // there is no server or its name is too long to keep.
    bool HandleSelectEvent();
    // Shows the stored server of that name, when there is one (the one that just failed).
    void showServer(const CascadeString& name);

    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;
    bool OnKeyDown(unsigned long nKey) override;
    void OnPaint(CascadeBitmap& bitmap) override;
    void OnMaterialize() override;

private:
    // Gives the focus back to the main window and repaints.
    void close();

    CascadeWindow* pwinMain;
    uint32_t uiOptionNumber = 0;
    CascadeString acOptionName;
    int iOptionsCount = 1;
    int ciServers = 0;
    std::unique_ptr<CascadeString[]> astrServerNames;
    TrevaloWindow* pWindowVnc;
};
