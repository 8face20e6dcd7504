#include "SessionMenu.h"

#include "DialogStyle.h"
#include "WindowPlanes.h"

namespace {

// Lengths of the 1280 x 720 layout.
constexpr uint32_t kWidth = 480;
constexpr uint32_t kPadding = 20;
constexpr uint32_t kTitleHeight = 48;
constexpr uint32_t kChoiceHeight = 48;
constexpr uint32_t kChoiceGap = 6;
constexpr uint32_t kHintHeight = 36;
constexpr uint32_t kTitlePoints = 30;
constexpr uint32_t kChoicePoints = 26;
constexpr uint32_t kHintPoints = 18;

constexpr const char* kHints = "Up, Down: choose   Select: take it   Back: close";

} // namespace

SessionMenu::SessionMenu()
    : m_titleFont(m_layout.font("univercb", kBold, kTitlePoints))
    , m_choiceFont(m_layout.font("system", kNormal, kChoicePoints))
    , m_hintFont(m_layout.font("system", kNormal, kHintPoints))
{
}

SessionMenu::~SessionMenu() = default;

void SessionMenu::Open(
    const CascadeString& title, std::vector<std::string> choices, ChoiceHandler onChoice)
{
    m_title = title;
    m_choices = std::move(choices);
    m_highlighted = 0;
    m_onChoice = std::move(onChoice);
    const UiLayout& ui = m_layout;
    const uint32_t count = uint32_t(m_choices.size());
    const uint32_t height = 2 * ui.px(kPadding) + ui.px(kTitleHeight) + count * ui.px(kChoiceHeight)
        + (count - 1) * ui.px(kChoiceGap) + ui.px(kHintHeight);
    SetRectAbsolute(ui.centred(ui.px(kWidth), height));
    if (!IsShown())
        Materialize(kNoticePlane);
    SetFocus(true);
    Redraw();
}

void SessionMenu::Close()
{
    m_onChoice = nullptr;
    Vanish();
}

void SessionMenu::finish(std::optional<size_t> choice)
{
    // A copy: the handler may open the menu again, which replaces it.
    const ChoiceHandler onChoice = m_onChoice;
    Close();
    if (onChoice)
        onChoice(choice);
}

void SessionMenu::OnMaterialize()
{
    SetFocus(true);
}

bool SessionMenu::OnKeyDown(unsigned long key)
{
    if (key == kRemoteSelect)
        finish(m_highlighted);
    else if (key == kRemoteBack || key == kRemoteMenu)
        finish(std::nullopt);
    return true;
}

bool SessionMenu::OnNavKey(unsigned long key, CascadeWindow*&)
{
    if (!m_choices.empty() && (key == kRemoteUp || key == kRemoteDown)) {
        const size_t count = m_choices.size();
        m_highlighted = (m_highlighted + (key == kRemoteDown ? 1 : count - 1)) % count;
        Redraw();
    }
    return true;
}

CascadeRect SessionMenu::choiceBox(const CascadeRect& rect, size_t i) const
{
    const UiLayout& ui = m_layout;
    const int32_t padding = ui.px(int32_t(kPadding));
    const int32_t top = rect.y + padding + ui.px(int32_t(kTitleHeight))
        + int32_t(i * (ui.px(kChoiceHeight) + ui.px(kChoiceGap)));
    return CascadeRect(rect.x + padding, top, rect.w - 2 * uint32_t(padding), ui.px(kChoiceHeight));
}

CascadeRect SessionMenu::HintRect() const
{
    const CascadeRect rect = GetRectAbsolute();
    const UiLayout& ui = m_layout;
    const int32_t top
        = int32_t(rect.Bottom()) - ui.px(int32_t(kPadding)) - ui.px(int32_t(kHintHeight));
    return CascadeRect(rect.x, top, rect.w, ui.px(kHintHeight));
}

void SessionMenu::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeRect rect = GetRectAbsolute();
    const UiLayout& ui = m_layout;
    bitmap.FillRect(rect, kDialogPanelColor);
    const int32_t padding = ui.px(int32_t(kPadding));
    bitmap.DrawTextInRect(m_titleFont,
        CascadeRect(rect.x, rect.y + padding, rect.w, ui.px(kTitleHeight)), m_title,
        kDialogTitleColor, kTextCenterHorizontally);
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const CascadeRect box = choiceBox(rect, i);
        const bool bHighlighted = i == m_highlighted;
        if (bHighlighted)
            bitmap.FillRect(box, kHighlightColor);
        bitmap.DrawTextInRect(m_choiceFont, box, m_choices[i],
            bHighlighted ? kHighlightTextColor : kDialogTextColor,
            kTextCenterVertically | kTextCenterHorizontally);
    }
    bitmap.DrawTextInRect(m_hintFont, HintRect(), kHints, kDialogHintColor,
        kTextCenterVertically | kTextCenterHorizontally);
}
