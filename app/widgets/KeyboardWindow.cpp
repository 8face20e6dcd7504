#include "KeyboardWindow.h"

#include <algorithm>

namespace {

constexpr uint32_t kKeySide = 28;
constexpr int32_t kBigLabelInset = 8;

constexpr CascadeColor kBackgroundColor(100, 100, 200, 127);
constexpr CascadeColor kLabelColor(255, 255, 255, 127);
constexpr CascadeColor kBevelLight(164, 164, 164, 127);
constexpr CascadeColor kBevelDark(52, 52, 52, 127);
// Around and under the translucent label: opaque, so the label reads the same over a white or a
// black desktop.
constexpr CascadeColor kLabelOutline(0, 0, 0, 255);
constexpr uint32_t kLabelOutlineWidth = 2;

} // namespace

KeyboardWindow::KeyboardWindow(unsigned long flags)
    : m_flags(uint32_t(flags))
    , m_font(CascadeFont::Attributes("univercb", kNormal, 22))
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
    return CascadeDims(m_nColumns * kKeySide, m_nRows * kKeySide);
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
            widthInKeys = text.GetLength() >= 2 ? kKeyboardBigKeyWidth : 1;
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

bool KeyboardWindow::OnNavKey(unsigned long, CascadeWindow*& pProposedNewFocusWnd)
{
    // Which key lies in a direction is the framework's focus navigation; the owner keeps the
    // focus inside while the keyboard is shown.
    if (IsParentOf(pProposedNewFocusWnd))
        m_pActiveLetter = static_cast<LilTextWindow*>(pProposedNewFocusWnd);
    return false;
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

    CascadeRect textRect = keyRect;
    uint32_t placement = kTextCenterVertically | kTextCenterHorizontally;
    if (m_text.GetLength() >= 2) {
        textRect.InsetRect(kBigLabelInset, 0);
        placement = kTextCenterVertically;
    }
    const CascadeFont& font = static_cast<KeyboardWindow*>(GetParent())->m_font;
    bitmap.DrawOutlinedTextInRect(
        font, textRect, m_text, kLabelColor, kLabelOutline, kLabelOutlineWidth, placement);
    if (IsActiveFocus())
        Draw3DRect(bitmap, keyRect, true);
}

void Draw3DRect(CascadeBitmap& bitmap, const CascadeRect& rect, bool bRaised)
{
    const CascadeColor first = bRaised ? kBevelLight : kBevelDark;
    const CascadeColor second = bRaised ? kBevelDark : kBevelLight;
    CascadeRect edge = rect;
    for (int ring = 0; ring < 2; ++ring) {
        const int32_t right = edge.x + int32_t(edge.w) - 1;
        const int32_t bottom = edge.y + int32_t(edge.h) - 1;
        bitmap.DrawLine(CascadePoint(edge.x, edge.y), CascadePoint(right, edge.y), first);
        bitmap.DrawLine(CascadePoint(edge.x, edge.y), CascadePoint(edge.x, bottom), first);
        bitmap.DrawLine(CascadePoint(right, edge.y), CascadePoint(right, bottom), second);
        bitmap.DrawLine(CascadePoint(edge.x, bottom), CascadePoint(right, bottom), second);
        edge.InsetRect(1, 1);
    }
}
