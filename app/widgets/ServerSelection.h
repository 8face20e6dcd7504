// The server picker: a spinner of the stored servers under the title "Select a Server", shown
// when the command-line server cannot be reached. Select closes it and hands the shown server's
// target to its owner; the keyboard key closes it without a server, which its owner hears of.
// With no stored servers the title says so (or that the settings cannot be read).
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
#include "session.h"

#include <cstdint>
#include <functional>
#include <memory>

class ServerSelection : public CascadeSpinnerWidget {
public:
    // What the picker tells its owner, once it has closed: the server picked, or none.
    struct Events {
        std::function<void(const ConnectTarget& target)> serverChosen;
        std::function<void()> closedWithoutServer;
    };

    explicit ServerSelection(Events events);
    ~ServerSelection() override;

    // Places the picker, loads its bitmaps and fills its choices. Once, after construction.
    void Setup();
    // Title and choices of the current option page; back on the first server.
    void SetupCurrentOption();
    // The shown server's target into target. False when the add entry is shown, there is no
    // server, or its name is too long to keep or not a usable host:display (said on stderr).
    bool HandleSelectEvent(ConnectTarget& target);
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
    // Lets go of the focus and repaints.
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

    Events m_events;
    uint32_t uiOptionNumber = 0;
    CascadeString acOptionName;
    int iOptionsCount = 1;
    int ciServers = 0;
    bool m_bUnreadable = false; // the store could not be read when the servers were loaded
    std::unique_ptr<CascadeString[]> astrServerNames;
    EntryDialog m_addDialog;
    CascadeString m_removing; // the server that "Remove NAME?" asks about, or empty
};
