// A dialog for typing one line with the on-screen keyboard, for a user with a remote alone: a
// title, the line typed so far (each character shown as '*' when masked), a line for hints and
// problems, and a keyboard below. Select types the highlighted key, the remote's number keys
// type their digits, and the keyboard's Back key erases the last character. Done, on the
// keyboard or the remote's keyboard button, hands the line to the owner; the remote's Back
// erases while there is text and cancels on an empty line. With the Remember key the dialog
// also carries a yes-or-no choice that the key switches.
//
// A top-level window in the middle of the safe area, laid out for 1280 x 720 and scaled with the
// output. The owner opens it with its handlers (the highlight then starts on the first key) and
// closes it, usually from a handler; the typed line is wiped on every open and close. Framework
// thread only.
#pragma once

#include "Cascade.h"
#include "KeyboardWindow.h"
#include "UiLayout.h"

#include <cstddef>
#include <functional>
#include <string>

class EntryDialog : public CascadeWindow {
public:
    // The line and the Remember choice (false without the key); valid only during the call.
    using DoneHandler = std::function<void(const std::string& line, bool remember)>;
    using CancelHandler = std::function<void()>;

    // maxLength: characters typed beyond it are dropped.
    EntryDialog(bool masked, bool offerRemember, size_t maxLength);
    ~EntryDialog() override;

    // Shows the dialog above everything, empty, with the focus on the keyboard's first key.
    void Open(const CascadeString& title, const CascadeString& hint, DoneHandler onDone,
        CancelHandler onCancel);
    // Sets the Remember choice, for a question whose answer was remembered before.
    void SetRemember(bool remember);
    // Shows a problem in place of the hint; the dialog stays open with its line.
    void SetMessage(const CascadeString& message);
    // Takes the dialog down and wipes the line.
    void Close();

    const CascadeString& Title() const { return m_title; }
    // The line as it would be shown (masked or not), the hint or problem, and the Remember
    // choice.
    std::string ShownLine() const;
    const CascadeString& Message() const { return m_message; }
    bool Remember() const { return m_bRemember; }

    void OnPaint(CascadeBitmap& bitmap) override;
    bool OnKeyDown(unsigned long nKey) override;
    bool WillAcceptFocus() override { return false; }

private:
    static void onKeyboardText(const CascadeString& str, void* pData);
    void type(const CascadeString& str);
    void wipeLine();

    const UiLayout m_layout;
    bool m_bMasked;
    bool m_bOfferRemember;
    size_t m_maxLength;
    KeyboardWindow m_keyboard;
    CascadeFont m_titleFont;
    CascadeFont m_lineFont;
    CascadeFont m_messageFont;
    bool m_bKeyboardCreated = false;
    CascadeString m_title;
    CascadeString m_message;
    std::string m_line;
    bool m_bRemember = false;
    DoneHandler m_onDone;
    CancelHandler m_onCancel;
};
