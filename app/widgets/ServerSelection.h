// The server picker: a panel low on the screen with the title "Select a Server" over a list of
// the stored servers, up to five at once, and "Add a server…" last; a line below says where the
// highlight stands ("2 of 7") and, on a stored server, that Close removes it. Up, Down, Left and
// Right move the highlight (wrapping round), Select closes the picker and hands the highlighted
// server's target to its owner, and the keyboard key closes it without a server, which its
// owner hears of. It opens on the server last connected to. With no stored servers the title
// says so (or that the settings cannot be read).
//
// "Add a server…" opens an entry dialog for host:display: a name that the store's rules accept
// (as trevalo-servers add checks them) is stored and connected to, and a refused one is
// explained in the dialog. Close on a stored server asks "Remove NAME?": Select takes it and
// its password out of the store, Back keeps it.
//
// A top-level window of its own, laid out for 1280 x 720 and scaled with the output inside the
// safe area; built and set up once by the application and never deleted. Framework thread only.
#pragma once

#include "Cascade.h"
#include "EntryDialog.h"
#include "PickerList.h"
#include "UiLayout.h"
#include "session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ServerSelection : public CascadeWindow {
public:
    // What the picker tells its owner, once it has closed: the server picked, or none.
    struct Events {
        std::function<void(const ConnectTarget& target)> serverChosen;
        std::function<void()> closedWithoutServer;
    };

    explicit ServerSelection(Events events);
    ~ServerSelection() override;

    // Loads the row pictures and places the picker. Once, after construction.
    void Setup();
    // The highlighted server's target into target. False when the add entry is highlighted,
    // there is no server, or its name is too long to keep or not a usable host:display (said on
    // stderr).
    bool HandleSelectEvent(ConnectTarget& target);
    // Highlights the stored server of that name, when there is one (the one that just failed).
    void showServer(const CascadeString& name);
    // Moves the highlight on to the next choice, for a user who asked for another server.
    void showNext();
    // Back to the list from the add dialog or the removal question, for an owner that takes
    // the picker back (Exit in kiosk mode).
    void backToList();
    // Whether the list itself is in front, no dialog or question over it.
    bool showsList() const;

    // The highlighted choice and the choices, the title, the line below the list, and the add
    // dialog, for tests.
    uint32_t GetCurrentChoiceIndex() const { return m_list.current(); }
    void SetCurrentChoiceIndex(uint32_t index);
    uint32_t GetChoiceCount() const { return m_list.size(); }
    const PickerList& List() const { return m_list; }
    const CascadeString& Title() const { return m_title; }
    std::string Hint() const;
    // Where row (0 for the first in view) and the line below the list are drawn, for tests
    // that read the screen.
    CascadeRect RowRect(uint32_t row) const { return rowBox(GetRectAbsolute(), row); }
    CascadeRect HintRect() const;
    EntryDialog& AddDialog() { return m_addDialog; }

    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;
    bool OnKeyDown(unsigned long nKey) override;
    void OnPaint(CascadeBitmap& bitmap) override;
    void OnMaterialize() override;

private:
    // Lets go of the focus and repaints.
    void close();
    // Reads the stored servers into the list, with the add entry last.
    void loadServers();
    // Fits the panel to the rows the list shows.
    void place();
    // Closes the picker and connects to the highlighted server.
    void connectToShown();
    void openAddDialog();
    void addServer(const std::string& shown);
    CascadeString listTitle() const;
    // "Remove NAME?" for the highlighted server; Select then removes it, Back keeps it.
    void askToRemoveShown();
    void removeAsked();
    bool OnRemovalKey(unsigned long nKey);
    // The box of row (0 for the first in view) inside the panel at rect.
    CascadeRect rowBox(const CascadeRect& rect, uint32_t row) const;

    Events m_events;
    const UiLayout m_layout;
    const CascadeFont m_titleFont;
    const CascadeFont m_choiceFont;
    const CascadeFont m_hintFont;
    CascadeBitmap m_rowNormal; // the row pictures at the output's scale
    CascadeBitmap m_rowHighlight;
    PickerList m_list;
    CascadeString m_title;
    bool m_bUnreadable = false; // the store could not be read when the servers were loaded
    EntryDialog m_addDialog;
    CascadeString m_removing; // the server that "Remove NAME?" asks about, or empty
};
