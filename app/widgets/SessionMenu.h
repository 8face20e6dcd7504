// The menu over a session's picture, for a user with the remote alone: a panel in the middle of
// the safe area with a title, a column of choices (one highlighted, filled yellow) and a line of
// hints. Up and Down move the highlight (wrapping round), Select hands the highlighted choice to
// the owner's handler, Back or the Menu button closes the menu; every other key does nothing
// while it is up (Exit never reaches a window).
//
// A top-level window on the notices' plane that holds the focus while shown; the owner opens
// it, and it closes itself before calling the handler, so the owner then gives the focus to
// whom it belongs. Laid out for 1280 x 720 and scaled with the output. Framework thread only.
#pragma once

#include "Cascade.h"
#include "UiLayout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class SessionMenu : public CascadeWindow {
public:
    // The index of the choice taken, or none for a menu closed without one.
    using ChoiceHandler = std::function<void(std::optional<size_t> choice)>;

    SessionMenu();
    ~SessionMenu() override;

    // Shows the menu with the focus, the highlight on the first choice.
    void Open(const CascadeString& title, std::vector<std::string> choices, ChoiceHandler onChoice);
    // Takes the menu down without a choice (and without calling the handler).
    void Close();

    const std::vector<std::string>& Choices() const { return m_choices; }
    size_t Highlighted() const { return m_highlighted; }
    // Where choice i and the hints are drawn, for tests that read the screen.
    CascadeRect ChoiceRect(size_t i) const { return choiceBox(GetRectAbsolute(), i); }
    CascadeRect HintRect() const;

    void OnPaint(CascadeBitmap& bitmap) override;
    void OnMaterialize() override;
    bool OnKeyDown(unsigned long key) override;
    bool OnNavKey(unsigned long key, CascadeWindow*& pProposedNewFocusWnd) override;
    bool WillAcceptFocus() override { return true; }

private:
    // Closes the menu, then tells the owner.
    void finish(std::optional<size_t> choice);
    // The box of choice i inside the panel at rect.
    CascadeRect choiceBox(const CascadeRect& rect, size_t i) const;

    const UiLayout m_layout;
    const CascadeFont m_titleFont;
    const CascadeFont m_choiceFont;
    const CascadeFont m_hintFont;
    CascadeString m_title;
    std::vector<std::string> m_choices;
    size_t m_highlighted = 0;
    ChoiceHandler m_onChoice;
};
