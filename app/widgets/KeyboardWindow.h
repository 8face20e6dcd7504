// The on-screen keyboard: a grid of keys over the desktop, one of which has the focus (the
// highlight). The framework's focus navigation moves the highlight, Select types the key, and
// every typed key reaches the owner through the entry callback as a short text: the label as
// shown, " " for Space, or any other big key's name ("Back", "Done", "Enter", "Tab", "Esc",
// "Remember"); the remote's keyboard button means "Done".
//
// The panel is as wide as its keys reach (Shift reaches past the ten columns), and labels carry
// a dark outline so they stay readable over any desktop.
//
// A child window of its owner, which gives it its rectangle (GetDims), calls Create on the
// first show and Activate on every show; keys, shift state and highlight survive hiding.
// Framework thread only; the callback's text is valid only during the call.
#pragma once

#include "Cascade.h"
#include "KeyboardLayout.h"

#include <cstdint>
#include <memory>

class KeyboardWindow : public CascadeWindow {
public:
    using EntryCallback = void (*)(const CascadeString& str, void* pClientData);

    // One key: a label painted in its cell, with a bevel while it has the focus.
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
    // The natural size: 28 pixels per key each way, as far as the keys reach.
    CascadeDims GetDims() const;
    // Divides the keyboard's rectangle into keys and highlights the first. Once.
    void Create();
    // Gives the focus to the highlighted key.
    void Activate();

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

    uint32_t m_flags;
    CascadeFont m_font;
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
};

// Draws a two-pixel bevel around rect: light at the top and left when bRaised, dark at the
// right and bottom (the other way round otherwise).
void Draw3DRect(CascadeBitmap& bitmap, const CascadeRect& rect, bool bRaised);
