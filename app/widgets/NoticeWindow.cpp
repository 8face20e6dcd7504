#include "NoticeWindow.h"

#include "DialogStyle.h"
#include "TextWrap.h"
#include "WindowPlanes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Lengths of the 1280 x 720 layout.
constexpr uint32_t kPanelMaxWidth = 960;
constexpr uint32_t kScreenMargin = 40;
constexpr uint32_t kPadding = 28;
constexpr uint32_t kGap = 14;
constexpr uint32_t kSpinnerSize = 56;
constexpr uint32_t kSpinnerDots = 12;
constexpr uint32_t kSpinnerDot = 8;

uint32_t lineHeight(const CascadeFont& font)
{
    return font.GetTextExtent("Ag").h;
}

} // namespace

NoticeWindow::NoticeWindow()
    : m_titleFont(m_layout.font("univercb", kBold, 34))
    , m_textFont(m_layout.font("system", kNormal, 26))
    , m_hintFont(m_layout.font("system", kNormal, 20))
{
}

NoticeWindow::~NoticeWindow() = default;

void NoticeWindow::Show(const Content& content, std::vector<unsigned long> keys, KeyHandler onKey)
{
    m_content = content;
    m_keys = std::move(keys);
    m_onKey = std::move(onKey);
    m_bTakesKeys = true;
    present();
    SetFocus(true);
}

void NoticeWindow::ShowCue(const Content& content, std::chrono::milliseconds duration)
{
    const bool bHadFocus = IsActiveFocus();
    m_content = content;
    m_keys.clear();
    m_onKey = nullptr;
    m_bTakesKeys = false;
    if (bHadFocus)
        ClearFocus(true);
    present();
    const uint64_t generation = m_generation;
    CascadeApp::s_pTheApp->PostAfter(duration, [this, generation] {
        if (generation == m_generation)
            Hide();
    });
}

void NoticeWindow::Hide()
{
    ++m_generation;
    m_onKey = nullptr;
    m_keys.clear();
    Vanish();
}

void NoticeWindow::present()
{
    ++m_generation;
    m_spinnerStep = 0;
    if (IsShown())
        RedrawScreen(); // the panel's size may change with what it says
    SetRectAbsolute(panelRect());
    if (!IsShown())
        Materialize(kNoticePlane);
    if (m_content.bSpinner)
        scheduleSpinnerStep(m_generation);
}

void NoticeWindow::scheduleSpinnerStep(uint64_t generation)
{
    CascadeApp::s_pTheApp->PostAfter(kSpinnerStep, [this, generation] {
        if (generation != m_generation || !IsShown())
            return;
        m_spinnerStep = (m_spinnerStep + 1) % kSpinnerDots;
        // Only the ring changes.
        RedrawArea(m_spinnerArea);
        scheduleSpinnerStep(generation);
    });
}

CascadeRect NoticeWindow::panelRect() const
{
    const UiLayout& ui = m_layout;
    const uint32_t width = std::min(
        ui.px(kPanelMaxWidth), ui.safe().w - 2 * std::min(ui.px(kScreenMargin), ui.safe().w / 4));
    const uint32_t textWidth = width - 2 * ui.px(kPadding);
    const size_t titleLines
        = std::max<size_t>(1, wrapToWidth(m_content.title.str(), m_titleFont, textWidth).size());
    uint32_t height = ui.px(kPadding) + uint32_t(titleLines) * lineHeight(m_titleFont);
    const size_t textLines = wrapToWidth(m_content.text.str(), m_textFont, textWidth).size();
    if (!m_content.text.IsEmpty())
        height += ui.px(kGap) + uint32_t(textLines) * lineHeight(m_textFont);
    if (m_content.bSpinner)
        height += ui.px(kGap) + ui.px(kSpinnerSize);
    if (!m_content.hint.IsEmpty())
        height += ui.px(kGap) + lineHeight(m_hintFont);
    height += ui.px(kPadding);
    return ui.centred(width, height);
}

void NoticeWindow::OnPaint(CascadeBitmap& bitmap)
{
    const UiLayout& ui = m_layout;
    const CascadeRect panel = GetRectAbsolute();
    bitmap.FillRect(panel, kNoticePanelColor);
    const int32_t centreX = panel.x + int32_t(panel.w / 2);
    const uint32_t textWidth = panel.w - 2 * ui.px(kPadding);
    const int32_t gap = ui.px(int32_t(kGap));
    // Each line centred; y moves down past them.
    int32_t y = panel.y + ui.px(int32_t(kPadding));
    const auto paintLines = [&](const CascadeString& text, const CascadeFont& font,
                                CascadeColor color) {
        for (const std::string& line : wrapToWidth(text.str(), font, textWidth)) {
            bitmap.DrawTextAt(CascadePoint(centreX, y), line, font, color, kTextCenterHorizontally);
            y += int32_t(lineHeight(font));
        }
    };
    paintLines(m_content.title, m_titleFont, kDialogTitleColor);
    if (!m_content.text.IsEmpty()) {
        y += gap;
        paintLines(m_content.text, m_textFont, kDialogTextColor);
    }
    if (m_content.bSpinner) {
        y += gap;
        const int32_t size = ui.px(int32_t(kSpinnerSize));
        m_spinnerArea = CascadeRect(centreX - size / 2, y, uint32_t(size), uint32_t(size));
        paintSpinner(bitmap, CascadePoint(centreX, y + size / 2));
        y += size;
    }
    if (!m_content.hint.IsEmpty()) {
        y += gap;
        bitmap.DrawTextAt(CascadePoint(centreX, y), m_content.hint, m_hintFont, kDialogHintColor,
            kTextCenterHorizontally);
    }
}

void NoticeWindow::paintSpinner(CascadeBitmap& bitmap, const CascadePoint& centre) const
{
    // A ring of dots; the lit one goes round, the ones behind it fade.
    const uint32_t dot = m_layout.px(kSpinnerDot);
    const double radius = (m_layout.px(kSpinnerSize) - dot) / 2.0;
    for (uint32_t i = 0; i < kSpinnerDots; ++i) {
        const double angle = 2 * M_PI * i / kSpinnerDots;
        const int32_t x = centre.x + int32_t(std::lround(radius * std::sin(angle)));
        const int32_t y = centre.y - int32_t(std::lround(radius * std::cos(angle)));
        const uint32_t behind = (m_spinnerStep + kSpinnerDots - i) % kSpinnerDots;
        const uint8_t level = uint8_t(255 - behind * 160 / kSpinnerDots);
        bitmap.FillRect(CascadeRect(x - int32_t(dot / 2), y - int32_t(dot / 2), dot, dot),
            CascadeColor(level, level, level, 255));
    }
}

void NoticeWindow::OnMaterialize()
{
    if (m_bTakesKeys)
        SetFocus(true);
}

bool NoticeWindow::OnKeyDown(unsigned long key)
{
    if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end() && m_onKey) {
        // The handler may show another notice in this one, which replaces the handler.
        const KeyHandler onKey = m_onKey;
        onKey(key);
    }
    return true;
}

bool NoticeWindow::OnKeyUp(unsigned long)
{
    return true;
}

bool NoticeWindow::OnNavKey(unsigned long key, CascadeWindow*&)
{
    return OnKeyDown(key);
}

bool NoticeWindow::WillAcceptFocus()
{
    return m_bTakesKeys;
}
