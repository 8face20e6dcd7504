// The framework's process-wide window state: the shown top-level windows in z-order, the
// focus, the region waiting to be repainted, and key routing over them. Framework thread only.
#pragma once

#include "CascadeWindow.h"

#include <vector>

class CascadeWindowTree {
public:
    // Constructed on first use, so it outlives every window built after it.
    static CascadeWindowTree& Get();

    // Adds a materialised top-level window above the others of its plane, or removes it.
    void AddShown(CascadeWindow& window);
    void RemoveShown(CascadeWindow& window);
    const std::vector<CascadeWindow*>& GetShown() const { return m_shown; }

    CascadeWindow* GetFocus() const { return m_pFocus; }
    void SetFocusPointer(CascadeWindow* window) { m_pFocus = window; }
    // Forgets a window that is going away: out of the shown list and of the focus.
    void Forget(CascadeWindow& window);

    // Routes a remote key: see the routing rule in CascadeWindow.h.
    void RouteKey(unsigned long key, bool bDown);

    // Adds to the region to repaint; TakeDirty hands the region over and clears it.
    void MarkDirty(const CascadeRect& rect) { m_dirty = m_dirty.Union(rect); }
    bool HasDirty() const { return !m_dirty.IsEmpty(); }
    CascadeRect TakeDirty();

    // Repaints region of bitmap: every shown window in z-order with the clip set to region.
    void Paint(CascadeBitmap& bitmap, const CascadeRect& region);

    static uint32_t PlaneOf(const CascadeWindow& window) { return window.m_plane; }

private:
    CascadeWindow* RoutingTarget() const;
    void RouteDirectionKey(CascadeWindow& target, unsigned long key);
    void PaintSubtree(CascadeWindow& window, CascadeBitmap& bitmap, const CascadeRect& region);

    std::vector<CascadeWindow*> m_shown;
    CascadeWindow* m_pFocus = nullptr;
    CascadeRect m_dirty;
};
