#include "EntryDialog.h"

#include "DialogStyle.h"
#include "TextWrap.h"
#include "WindowPlanes.h"
#include "secret_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Digits shifting to symbols, letters and punctuation, Shift, Space, Back and Done.
constexpr uint32_t kDialogKeyboardFlags
    = kKbdNumberRow | kKbdShiftedDigits | kKbdShiftKey | kKbdSpaceKey | kKbdBackKey | kKbdDoneKey;

constexpr uint32_t kDialogWidth = 620;
constexpr int32_t kTitleTop = 12;
constexpr int32_t kLineTop = 56;
constexpr int32_t kMessageTop = 92;
constexpr int32_t kMessageLineHeight = 22;
constexpr uint32_t kMessageLines = 2;
constexpr int32_t kKeyboardTop = kMessageTop + int32_t(kMessageLines) * kMessageLineHeight + 8;
constexpr int32_t kTextInset = 20;
constexpr uint32_t kLineHeight = 30;
constexpr uint32_t kRememberWidth = 170;
constexpr uint32_t kBottomMargin = 16;

constexpr CascadeColor kLineBoxColor(255, 255, 255, 255);
constexpr CascadeColor kLineColor(0, 0, 0, 255);
constexpr CascadeColor kMessageColor = kDialogTextColor;

// The end of text that fits width: where the user types stays in sight.
std::string visibleTail(const CascadeFont& font, const std::string& text, uint32_t width)
{
    size_t start = 0;
    while (start < text.size() && font.GetTextExtent(text.substr(start)).w > width)
        ++start;
    return text.substr(start);
}

} // namespace

EntryDialog::EntryDialog(bool masked, bool offerRemember, size_t maxLength)
    : m_bMasked(masked)
    , m_bOfferRemember(offerRemember)
    , m_maxLength(maxLength)
    , m_keyboard(kDialogKeyboardFlags | (offerRemember ? uint32_t(kKbdRememberKey) : 0u))
{
    // Room for the longest line from the start: a buffer that grew while typing would leave
    // its smaller copies in freed memory.
    m_line.reserve(maxLength);
    m_keyboard.RegisterOnEntryCallback(onKeyboardText, this);
    AddChild(&m_keyboard);
}

EntryDialog::~EntryDialog()
{
    wipeLine();
}

void EntryDialog::Open(const CascadeString& title, const CascadeString& hint, DoneHandler onDone,
    CancelHandler onCancel)
{
    wipeLine();
    m_title = title;
    m_message = hint;
    m_bRemember = false;
    m_onDone = std::move(onDone);
    m_onCancel = std::move(onCancel);

    const CascadeDims screen = CascadeScreen().GetScreenDims();
    const CascadeDims keys = m_keyboard.GetDims();
    const uint32_t height = uint32_t(kKeyboardTop) + keys.h + kBottomMargin;
    SetRectAbsolute(CascadeRect(int32_t(screen.w - kDialogWidth) / 2,
        int32_t(screen.h - std::min(height, screen.h)) / 2, kDialogWidth, height));
    m_keyboard.SetRectRelative(
        CascadeRect(int32_t(kDialogWidth - keys.w) / 2, kKeyboardTop, keys.w, keys.h));
    if (!m_bKeyboardCreated) {
        m_keyboard.Create();
        m_bKeyboardCreated = true;
    }
    Materialize(kDialogPlane);
    m_keyboard.Activate();
    Redraw();
}

void EntryDialog::SetMessage(const CascadeString& message)
{
    m_message = message;
    Redraw();
}

void EntryDialog::Close()
{
    wipeLine();
    m_onDone = nullptr;
    m_onCancel = nullptr;
    Vanish();
}

std::string EntryDialog::ShownLine() const
{
    return m_bMasked ? std::string(m_line.size(), '*') : m_line;
}

void EntryDialog::wipeLine()
{
    // A password must not linger in the buffer, which is kept for the next line.
    wipeSecretText(m_line);
}

void EntryDialog::onKeyboardText(const CascadeString& str, void* pData)
{
    static_cast<EntryDialog*>(pData)->type(str);
}

void EntryDialog::type(const CascadeString& str)
{
    if (str.str() == "Done") {
        // The handler may close the dialog, which wipes the line and drops the handler: both
        // are copies here.
        std::string line = m_line;
        if (const DoneHandler onDone = m_onDone)
            onDone(line, m_bRemember);
        wipeSecretText(line);
        return;
    }
    if (str.str() == "Back") {
        if (!m_line.empty())
            m_line.pop_back();
    } else if (str.str() == "Remember") {
        m_bRemember = !m_bRemember;
    } else if (str.GetLength() == 1 && m_line.size() < m_maxLength) {
        m_line += str.str();
    }
    Redraw();
}

bool EntryDialog::OnKeyDown(unsigned long nKey)
{
    switch (nKey) {
    case kRemoteBack:
        // A copy: the handler may close the dialog, which drops it.
        if (const CancelHandler onCancel = m_onCancel)
            onCancel();
        break;
    default:
        break;
    }
    // Nothing typed here reaches the windows below.
    return true;
}

void EntryDialog::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeRect rect = GetRectAbsolute();
    bitmap.FillRect(rect, kDialogPanelColor);
    const CascadeFont titleFont = dialogFont(28);
    bitmap.DrawTextInRect(titleFont,
        CascadeRect(rect.x, rect.y + kTitleTop, rect.w, uint32_t(kLineTop - kTitleTop)), m_title,
        kDialogTitleColor, kTextCenterHorizontally);

    // The Remember choice stands to the right of the line.
    const uint32_t rememberWidth = m_bOfferRemember ? kRememberWidth : 0;
    const CascadeRect lineBox(rect.x + kTextInset, rect.y + kLineTop,
        rect.w - 2 * uint32_t(kTextInset) - rememberWidth, kLineHeight);
    bitmap.FillRect(lineBox, kLineBoxColor);
    CascadeRect lineText = lineBox;
    lineText.InsetRect(6, 0);
    const CascadeFont lineFont = dialogFont(22);
    std::string line = ShownLine();
    std::string shown = visibleTail(lineFont, line, lineText.w);
    bitmap.DrawTextInRect(lineFont, lineText, shown, kLineColor, kTextCenterVertically);
    wipeSecretText(line);
    wipeSecretText(shown);
    if (m_bOfferRemember) {
        bitmap.DrawTextInRect(dialogFont(22),
            CascadeRect(lineBox.Right(), lineBox.y, rememberWidth, lineBox.h),
            m_bRemember ? "Remember: yes" : "Remember: no", kMessageColor,
            kTextCenterVertically | kTextCenterHorizontally);
    }

    const CascadeFont messageFont = dialogFont(18);
    const uint32_t messageWidth = rect.w - 2 * uint32_t(kTextInset);
    const std::vector<std::string> lines = wrapToWidth(m_message.str(), messageFont, messageWidth);
    for (size_t i = 0; i < std::min<size_t>(lines.size(), kMessageLines); ++i) {
        bitmap.DrawTextInRect(messageFont,
            CascadeRect(rect.x + kTextInset, rect.y + kMessageTop + int32_t(i) * kMessageLineHeight,
                messageWidth, uint32_t(kMessageLineHeight)),
            lines[i], kMessageColor, kTextCenterHorizontally);
    }
}
