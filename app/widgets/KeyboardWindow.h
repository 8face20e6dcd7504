// The on-screen keyboard: a grid of keys over the desktop, one of which has the focus (the
// highlight). The framework's focus navigation moves the highlight, Select types the key, and
// every typed key reaches the owner through the entry callback as a short text: the label as
// shown, " " for Space, or any other big key's name ("Back", "Done", "Enter", "Tab", "Esc",
// "Remember"); the remote's keyboard button means "Done".
//
// A number key of the remote types its digit. Up and down keep to the column they started in.
//
// The panel is as wide as its keys reach (Shift reaches past the ten columns) and opaque, with
// white labels, and the highlighted key filled yellow with a black label, so that it reads the
// same over any desktop. Keys are 28 pixels each way at 1280 x 720, scaled with the output.
//
// A child window of its owner, which gives it its rectangle (GetDims), calls Create on the
// first show and Activate on every show; keys, shift state and highlight survive hiding unless
// the owner resets the highlight. Framework thread only; the callback's text is valid only
// during the call.
#pragma once

#include "Cascade.h"
#include "KeyboardLayout.h"

#include <cstdint>
#include <memory>

class KeyboardWindow : public CascadeWindow {
public:
    using EntryCallback = void (*)(const CascadeString& str, void* pClientData);

    // One key: a label painted in its cell, filled while it has the focus.
    class LilTextWindow : public CascadeWindow {
    public:
        void OnPaint(CascadeBitmap& bitmap) override;
        void SetText(const CascadeString& text) { m_text = text; }
        const CascadeString& GetText() const { return m_text; }

    private:
        CascadeString m_text;
    };

    // flags: KeyboardFlags. Builds the layout; the keys come with Create.
    explicit KeyboardWindow(unsigned long flags);
    ~KeyboardWindow() override;

    // A later call replaces the callback and its data.
    void RegisterOnEntryCallback(EntryCallback callback, void* pClientData);
    // The natural size: a key's side (28 pixels, scaled) per key each way, as far as the keys
    // reach.
    CascadeDims GetDims() const;
    // Divides the keyboard's rectangle into keys and highlights the first. Once.
    void Create();
    // Gives the focus to the highlighted key.
    void Activate();
    // Puts the highlight back on the first key, for the next Activate.
    void ResetHighlight();

    void OnPaint(CascadeBitmap& bitmap) override;
    bool OnKeyDown(unsigned long nKey) override;
    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;
    bool WillAcceptFocus() override { return false; }
    // Fills the background under the bitmap's clip, or the whole keyboard.
    virtual void PaintBackground(CascadeBitmap& bitmap);

private:
    // widthInKeys 0: one key for a character, kKeyboardBigKeyWidth for a big key.
    bool AddButton(const CascadeString& text, uint32_t widthInKeys = 0);
    void StartRow();
    void SetButtonText();
    void ToggleShift();
    void deliver(const CascadeString& text);
    // The key up (bUp) or down from the highlighted one in the column held; null at the edge.
    LilTextWindow* keyInHeldColumn(bool bUp) const;

    uint32_t m_flags;
    CascadeFont m_font;
    uint32_t m_keySide;
    CascadeString m_layoutstr;
    CascadeString m_layoutstr_shift;
    uint32_t m_lettersPerRow = kKeyboardLettersPerRow;
    uint32_t m_nColumns = 0;
    uint32_t m_nRows = 0;
    std::vector<std::string> m_bigKeys;
    std::vector<KeyboardRowKey> m_lastRow;
    EntryCallback m_callback = nullptr;
    void* m_pClientData = nullptr;
    uint32_t m_nLetterWindows = 0;
    bool m_bShift = false;
    uint32_t m_nButtonsInited = 0;
    CascadeRect m_buttonRect;
    uint32_t m_stdButtonWidth = 0;
    uint32_t m_stdButtonHeight = 0;
    std::unique_ptr<LilTextWindow[]> m_letters;
    LilTextWindow* m_pActiveLetter = nullptr;
    // While up and down follow each other: the column they keep to (the middle of the first
    // column of the key they started from, in screen pixels).
    bool m_bHoldingColumn = false;
    int32_t m_heldColumnX = 0;
};
