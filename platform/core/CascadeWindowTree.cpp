#include "CascadeWindowTree.h"

#include "CascadeBitmap.h"
#include "CascadeRemoteKeys.h"

#include <algorithm>

CascadeWindowTree& CascadeWindowTree::Get()
{
    static CascadeWindowTree tree;
    return tree;
}

void CascadeWindowTree::AddShown(CascadeWindow& window)
{
    const uint32_t plane = PlaneOf(window);
    const auto above = std::find_if(m_shown.begin(), m_shown.end(),
        [plane](const CascadeWindow* shown) { return PlaneOf(*shown) > plane; });
    m_shown.insert(above, &window);
}

void CascadeWindowTree::RemoveShown(CascadeWindow& window)
{
    std::erase(m_shown, &window);
}

void CascadeWindowTree::Forget(CascadeWindow& window)
{
    RemoveShown(window);
    if (m_pFocus == &window)
        m_pFocus = nullptr;
}

CascadeRect CascadeWindowTree::TakeDirty()
{
    const CascadeRect dirty = m_dirty;
    m_dirty = {};
    return dirty;
}

CascadeWindow* CascadeWindowTree::RoutingTarget() const
{
    if (m_pFocus != nullptr && m_pFocus->IsShown())
        return m_pFocus;
    return m_shown.empty() ? nullptr : m_shown.back();
}

void CascadeWindowTree::RouteKey(unsigned long key, bool bDown)
{
    CascadeWindow* target = RoutingTarget();
    if (target == nullptr)
        return;
    if (bDown && IsRemoteDirectionKey(key)) {
        RouteDirectionKey(*target, key);
        return;
    }
    for (CascadeWindow* window = target; window != nullptr; window = window->GetParent()) {
        if (bDown ? window->OnKeyDown(key) : window->OnKeyUp(key))
            return;
    }
}

void CascadeWindowTree::RouteDirectionKey(CascadeWindow& target, unsigned long key)
{
    CascadeWindow* proposed = CascadeWindow::FindNavigationTarget(target, key);
    for (CascadeWindow* window = &target; window != nullptr; window = window->GetParent()) {
        if (window->OnNavKey(key, proposed))
            return;
    }
    if (proposed != nullptr && proposed != m_pFocus && proposed->IsShown())
        proposed->SetFocus(true);
}

void CascadeWindowTree::Paint(CascadeBitmap& bitmap, const CascadeRect& region)
{
    // A window may vanish or reorder the list while painting; paint the list as it stood.
    const std::vector<CascadeWindow*> shown = m_shown;
    for (CascadeWindow* window : shown)
        PaintSubtree(*window, bitmap, region);
    bitmap.SetPaintRegion({});
}

void CascadeWindowTree::PaintSubtree(
    CascadeWindow& window, CascadeBitmap& bitmap, const CascadeRect& region)
{
    bitmap.SetPaintRegion(region);
    window.OnPaint(bitmap);
    const std::vector<CascadeWindow*> children = window.GetChildren();
    for (CascadeWindow* child : children)
        PaintSubtree(*child, bitmap, region);
}
