#include "KeyboardWindow.h"

#include "DialogStyle.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kKeySide = 28; // of the 1280 x 720 layout
constexpr uint32_t kLabelPoints = 22;
constexpr int32_t kBigLabelInset = 8;
// The highlight leaves a ring of the panel around it, so that it never borders the desktop.
constexpr int32_t kHighlightInset = 2;

constexpr CascadeColor kBackgroundColor(40, 40, 120, 255);
constexpr CascadeColor kLabelColor = kDialogTextColor;

} // namespace

KeyboardWindow::KeyboardWindow(unsigned long flags)
    : m_flags(uint32_t(flags))
    , m_font(UiLayout().font("univercb", kNormal, kLabelPoints))
    , m_keySide(UiLayout().px(kKeySide))
{
    KeyboardLayout layout = makeKeyboardLayout(m_flags);
    m_layoutstr = std::move(layout.unshifted);
    m_layoutstr_shift = std::move(layout.shifted);
    m_nRows = layout.rows;
    m_nColumns = layout.columns;
    m_bigKeys = std::move(layout.bigKeys);
    m_lastRow = std::move(layout.lastRow);
}

KeyboardWindow::~KeyboardWindow() = default;

void KeyboardWindow::RegisterOnEntryCallback(EntryCallback callback, void* pClientData)
{
    m_callback = callback;
    m_pClientData = pClientData;
}

CascadeDims KeyboardWindow::GetDims() const
{
    return CascadeDims(m_nColumns * m_keySide, m_nRows * m_keySide);
}

void KeyboardWindow::Create()
{
    const CascadeRect myrect = GetRectAbsolute();
    m_stdButtonWidth = myrect.w / m_nColumns;
    m_stdButtonHeight = myrect.h / m_nRows;

    const std::string& labels = m_layoutstr.str();
    m_nLetterWindows
        = uint32_t(std::count_if(labels.begin(), labels.end(), [](char c) { return c != ' '; })
            + m_bigKeys.size() + m_lastRow.size());
    m_letters = std::make_unique<LilTextWindow[]>(m_nLetterWindows);

    m_buttonRect = CascadeRect(0, 0, m_stdButtonWidth, m_stdButtonHeight);
    for (char label : labels)
        AddButton(CascadeString(std::string(1, label)));
    for (const std::string& bigKey : m_bigKeys)
        AddButton(CascadeString(bigKey));
    if (m_buttonRect.x != 0)
        StartRow();
    for (const KeyboardRowKey& key : m_lastRow)
        AddButton(CascadeString(key.label), key.width);
    m_pActiveLetter = &m_letters[0];
}

bool KeyboardWindow::AddButton(const CascadeString& text, uint32_t widthInKeys)
{
    if (!m_letters || m_nButtonsInited >= m_nLetterWindows)
        return false;
    // A blank is a gap of one key: the cursor moves on, no key is made.
    if (text.str() != " ") {
        if (widthInKeys == 0)
            widthInKeys = keyboardKeyWidth(text.str());
        m_buttonRect.w = widthInKeys * m_stdButtonWidth;
        LilTextWindow& key = m_letters[m_nButtonsInited++];
        key.SetText(text);
        key.SetRectRelative(m_buttonRect);
        AddChild(&key);
    }
    m_buttonRect.x += int32_t(m_buttonRect.w);
    // A key goes where the cursor stands even when the row is too short for it; the panel is
    // wider than the ten columns for such a key.
    if (uint32_t(m_buttonRect.x) >= m_lettersPerRow * m_stdButtonWidth)
        StartRow();
    return true;
}

void KeyboardWindow::StartRow()
{
    m_buttonRect.x = 0;
    m_buttonRect.y += int32_t(m_buttonRect.h);
}

void KeyboardWindow::SetButtonText()
{
    if (!m_letters)
        return;
    const std::string& labels = m_bShift ? m_layoutstr_shift.str() : m_layoutstr.str();
    uint32_t next = 0;
    for (char label : labels) {
        if (label != ' ')
            m_letters[next++].SetText(CascadeString(std::string(1, label)));
    }
}

void KeyboardWindow::ToggleShift()
{
    m_bShift = !m_bShift;
    SetButtonText();
}

void KeyboardWindow::Activate()
{
    if (m_pActiveLetter)
        m_pActiveLetter->SetFocus(true);
}

void KeyboardWindow::ResetHighlight()
{
    if (m_letters)
        m_pActiveLetter = &m_letters[0];
    m_bHoldingColumn = false;
}

void KeyboardWindow::deliver(const CascadeString& text)
{
    if (m_callback)
        m_callback(text, m_pClientData);
}

bool KeyboardWindow::OnKeyDown(unsigned long nKey)
{
    if (nKey == kRemoteKeyboard) {
        deliver("Done");
        return true;
    }
    if (const char digit = RemoteDigit(nKey)) {
        deliver(CascadeString(std::string(1, digit)));
        return true;
    }
    if (nKey != kRemoteSelect)
        return false;
    if (!m_pActiveLetter)
        return true;

    const CascadeString label = m_pActiveLetter->GetText();
    if (label.GetLength() == 1)
        deliver(label);
    else if (label.str() == "Shift") {
        ToggleShift();
        Redraw();
    } else if (label.str() == "Space")
        deliver(" ");
    else
        deliver(label);
    return true;
}

bool KeyboardWindow::OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd)
{
    // Up and down go to the key in the column where they started, as on a real keyboard;
    // across, the framework's focus navigation decides. The owner keeps the focus inside.
    if (m_pActiveLetter && (nKey == kRemoteUp || nKey == kRemoteDown)) {
        if (!m_bHoldingColumn) {
            m_heldColumnX = m_pActiveLetter->GetRectAbsolute().x + int32_t(m_stdButtonWidth / 2);
            m_bHoldingColumn = true;
        }
        pProposedNewFocusWnd = keyInHeldColumn(nKey == kRemoteUp);
    } else {
        m_bHoldingColumn = false;
    }
    if (IsParentOf(pProposedNewFocusWnd))
        m_pActiveLetter = static_cast<LilTextWindow*>(pProposedNewFocusWnd);
    return false;
}

KeyboardWindow::LilTextWindow* KeyboardWindow::keyInHeldColumn(bool bUp) const
{
    const CascadeRect from = m_pActiveLetter->GetRectAbsolute();
    LilTextWindow* best = nullptr;
    int64_t bestGap = 0, bestDistance = 0;
    for (uint32_t i = 0; i < m_nButtonsInited; ++i) {
        LilTextWindow& key = m_letters[i];
        const CascadeRect to = key.GetRectAbsolute();
        const int64_t gap = bUp ? from.y - to.Bottom() : to.y - from.Bottom();
        if (gap < 0)
            continue;
        // Nearest row first, then the key over the column, else the one nearest to it.
        const bool bOver = to.x <= m_heldColumnX && m_heldColumnX < to.Right();
        const int64_t distance
            = bOver ? 0 : std::abs(to.x + int64_t(to.w) / 2 - int64_t(m_heldColumnX));
        if (!best || gap < bestGap || (gap == bestGap && distance < bestDistance)) {
            best = &key;
            bestGap = gap;
            bestDistance = distance;
        }
    }
    return best;
}

void KeyboardWindow::OnPaint(CascadeBitmap& bitmap)
{
    PaintBackground(bitmap);
}

void KeyboardWindow::PaintBackground(CascadeBitmap& bitmap)
{
    const CascadeRect rect = GetRectAbsolute();
    const CascadeRect clipRect = bitmap.GetClipRect();
    const CascadePoint topLeft(clipRect.x, clipRect.y);
    const CascadePoint bottomRight(
        clipRect.x + int32_t(clipRect.w) - 1, clipRect.y + int32_t(clipRect.h) - 1);
    // Repaint only the region asked for when it lies inside the keyboard.
    if (rect.PointInRect(topLeft) && rect.PointInRect(bottomRight))
        bitmap.FillRect(clipRect, kBackgroundColor);
    else
        bitmap.FillRect(rect, kBackgroundColor);
}

void KeyboardWindow::LilTextWindow::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeRect keyRect = GetRectAbsolute();
    const CascadeRect savedClip = bitmap.GetClipRect();
    bitmap.SetClipRect(keyRect);
    static_cast<KeyboardWindow*>(GetParent())->PaintBackground(bitmap);
    bitmap.SetClipRect(savedClip);

    const bool bHighlighted = IsActiveFocus();
    if (bHighlighted) {
        CascadeRect fill = keyRect;
        fill.InsetRect(kHighlightInset, kHighlightInset);
        bitmap.FillRect(fill, kHighlightColor);
    }
    CascadeRect textRect = keyRect;
    uint32_t placement = kTextCenterVertically | kTextCenterHorizontally;
    if (m_text.GetLength() >= 2) {
        textRect.InsetRect(kBigLabelInset, 0);
        placement = kTextCenterVertically;
    }
    const CascadeFont& font = static_cast<KeyboardWindow*>(GetParent())->m_font;
    bitmap.DrawTextInRect(
        font, textRect, m_text, bHighlighted ? kHighlightTextColor : kLabelColor, placement);
}
