// The server picker: a spinner of the stored servers under the title "Select a Server", shown
// when the command-line server cannot be reached. Select takes the shown server as the
// connection target and has the viewer window connect to it; the keyboard key closes it
// without connecting. With no stored servers the title says so (or that the settings cannot be
// read). Closed without a server, it tells the viewer window, which says that no server is
// connected.
//
// The last choice, "Add a server…", opens an entry dialog for host:display: a name that the
// store's rules accept (as trevalo-servers add checks them) is stored and connected to, and a
// refused one is explained in the dialog. Close on a shown server asks "Remove NAME?": Select
// takes it and its password out of the store, Back keeps it.
//
// A top-level window of its own, built and set up once by the application and never deleted.
// Framework thread only.
#pragma once

#include "Cascade.h"
#include "EntryDialog.h"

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
    // the add entry is shown, there is no server, or its name is too long to keep or not a
    // usable host:display (said on stderr).
    bool HandleSelectEvent();
    // Shows the stored server of that name, when there is one (the one that just failed).
    void showServer(const CascadeString& name);

    // The title painted above the choices, and the add dialog, for tests.
    const CascadeString& Title() const { return acOptionName; }
    EntryDialog& AddDialog() { return m_addDialog; }

    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;
    bool OnKeyDown(unsigned long nKey) override;
    void OnPaint(CascadeBitmap& bitmap) override;
    void OnMaterialize() override;

private:
    // Gives the focus back to the main window and repaints.
    void close();
    // Reads the stored servers into the choices, with the add entry last.
    void loadServers();
    // Closes the picker and connects to the shown server.
    void connectToShown();
    void openAddDialog();
    void addServer(const std::string& shown);
    CascadeString listTitle() const;
    // "Remove NAME?" for the shown server; Select then removes it, Back keeps it.
    void askToRemoveShown();
    void removeAsked();
    bool OnRemovalKey(unsigned long nKey);
    // How to answer "Remove NAME?", below the title where there is room.
    void paintRemovalHint(CascadeBitmap& bitmap, int32_t y);

    CascadeWindow* pwinMain;
    uint32_t uiOptionNumber = 0;
    CascadeString acOptionName;
    int iOptionsCount = 1;
    int ciServers = 0;
    bool m_bUnreadable = false; // the store could not be read when the servers were loaded
    std::unique_ptr<CascadeString[]> astrServerNames;
    TrevaloWindow* pWindowVnc;
    EntryDialog m_addDialog;
    CascadeString m_removing; // the server that "Remove NAME?" asks about, or empty
};
