#include "CascadeSpinnerWidget.h"

#include "CascadeRemoteKeys.h"

namespace {

constexpr uint32_t kChoicePoints = 28;
constexpr CascadeColor kChoiceColor(255, 255, 255, 255);

} // namespace

CascadeSpinnerWidget::CascadeSpinnerWidget()
    : m_font(CascadeFont::Attributes("system", kNormal, kChoicePoints))
{
}

CascadeSpinnerWidget::~CascadeSpinnerWidget() = default;

void CascadeSpinnerWidget::SetTextOptions(const CascadeString* options, uint32_t count)
{
    m_options.assign(options, options == nullptr ? options : options + count);
    m_current = 0;
    Redraw();
}

void CascadeSpinnerWidget::SetCurrentChoiceIndex(uint32_t index)
{
    if (index >= m_options.size())
        return;
    m_current = index;
    Redraw();
}

void CascadeSpinnerWidget::SetBitmapNormal(CascadeBitmap* bitmap)
{
    m_pNormal.reset(bitmap);
    Redraw();
}

void CascadeSpinnerWidget::SetBitmapHighlight(CascadeBitmap* bitmap)
{
    m_pHighlight.reset(bitmap);
    Redraw();
}

void CascadeSpinnerWidget::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeRect rect = GetRectAbsolute();
    const CascadeBitmap* face
        = IsActiveFocus() && m_pHighlight ? m_pHighlight.get() : m_pNormal.get();
    if (face != nullptr)
        bitmap.DrawBitmap(*face, { rect.x, rect.y });
    if (!m_options.empty())
        bitmap.DrawTextInRect(m_font, rect, m_options[m_current], kChoiceColor,
            kTextCenterHorizontally | kTextCenterVertically);
}

bool CascadeSpinnerWidget::OnNavKey(unsigned long key, CascadeWindow*&)
{
    const auto count = uint32_t(m_options.size());
    if (count > 0 && (key == kRemoteLeft || key == kRemoteRight)) {
        m_current = (m_current + (key == kRemoteRight ? 1 : count - 1)) % count;
        Redraw();
    }
    return true;
}
