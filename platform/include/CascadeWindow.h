// A window of the framework's tree. Top-level windows are materialised on a plane; their
// children show with them. The framework paints shown windows in z-order (lower planes first,
// then in the order they were materialised; each window before its children, children in the
// order they were added) and routes remote keys to the focused window.
//
// Key routing: OnKeyDown and OnKeyUp go to the focused window, then to each parent in turn
// while the result is false. When no window has the focus, or the focused window is not shown,
// the key goes to the topmost shown top-level window. The four direction keys go through
// OnNavKey instead, along the same chain; when every window returned false the focus moves to
// the proposed window (if there is one and it accepts the focus).
//
// Focus navigation (FindNavigationTarget): the proposal for a direction is chosen among the
// focused window's siblings (same parent; for a top-level window the other shown top-level
// windows) that accept the focus, by their absolute rectangles:
//   1. a candidate lies in the direction when it starts at or beyond the focused window's edge
//      on that side (for Right: candidate x >= focused x + w) and shares at least one row (for
//      Left and Right) or column (for Up and Down) with the focused window;
//   2. the nearest wins: the smallest gap along the direction, then the smallest distance
//      between the centres across it, then the earliest sibling.
// There is no wrap-around: at an edge the proposal is null, and the focus stays.
//
// Ownership: a window does not own its children; a window's destructor takes it out of its
// parent and of the focus and detaches its children. Framework thread only.
#pragma once

#include "CascadeGeometry.h"

#include <cstdint>
#include <vector>

class CascadeBitmap;

// The plane of ordinary application windows; higher planes show above lower ones.
constexpr uint32_t kAppNormal = 1;

class CascadeWindow {
public:
    CascadeWindow();
    virtual ~CascadeWindow();
    CascadeWindow(const CascadeWindow&) = delete;
    CascadeWindow& operator=(const CascadeWindow&) = delete;

    // Paints this window into bitmap; the clip rectangle is the region being repainted.
    virtual void OnPaint(CascadeBitmap& bitmap);
    // After the window has become shown (it paints above the windows shown before it).
    virtual void OnMaterialize();
    // After OnMaterialize, once the window is fully shown.
    virtual void OnMaterialized();
    // Before the window stops being shown, while it and its children are still in place.
    virtual void OnVanish();
    // This window lost the focus.
    virtual void OnClearFocus();
    // This window gained the focus.
    virtual void OnSetFocus();
    // A key press or a repeat of a held key; true when handled (stops the routing).
    virtual bool OnKeyDown(unsigned long key);
    // A key release; true when handled.
    virtual bool OnKeyUp(unsigned long key);
    // A direction key; pProposedNewFocusWnd is the window the focus would move to (may be
    // null, may be changed). False lets the key go on and, at the end, the focus move.
    virtual bool OnNavKey(unsigned long key, CascadeWindow*& pProposedNewFocusWnd);
    // Whether SetFocus and focus navigation may give this window the focus.
    virtual bool WillAcceptFocus();

    // Shows a top-level window on a plane (kAppNormal): calls OnMaterialize, then
    // OnMaterialized, and repaints the screen. False for a child window or one already shown.
    bool Materialize(uint32_t plane);
    // Stops showing a materialised window: OnVanish, then the focus leaves its tree and the
    // screen is repainted. Does nothing for a window that is not materialised.
    void Vanish();
    // True for a materialised top-level window and for every window below one.
    bool IsShown() const;

    // Makes child a child of this window, after the existing children; takes it out of its
    // previous parent. The child keeps its relative rectangle. Not owned.
    void AddChild(CascadeWindow* child);
    void RemoveChild(CascadeWindow* child);
    CascadeWindow* GetParent() const { return m_pParent; }
    const std::vector<CascadeWindow*>& GetChildren() const { return m_children; }
    // True when this window is window's parent, grandparent and so on (not for itself or null).
    bool IsParentOf(const CascadeWindow* window) const;

    // The rectangle on the screen, or relative to the parent's top-left corner (for a top-level
    // window both are the same). Setting it repaints the old and the new place when shown.
    void SetRectAbsolute(const CascadeRect& rect);
    void SetRectRelative(const CascadeRect& rect);
    CascadeRect GetRectAbsolute() const;
    CascadeRect GetRectRelative() const { return m_rect; }

    // Gives this window the focus (OnClearFocus on the old one, then OnSetFocus); bRedraw
    // repaints both. False, changing nothing, when WillAcceptFocus() is false.
    bool SetFocus(bool bRedraw);
    // Takes the focus from this window if it has it; bRedraw repaints it.
    void ClearFocus(bool bRedraw);
    // The focused window, or null.
    static CascadeWindow* GetFocus();
    // True when this window has the focus.
    bool IsActiveFocus() const;

    // Marks this window's rectangle for repainting on the run loop.
    void Redraw();
    // Marks only area (screen coordinates) of this window's rectangle: for a part that changes
    // alone, such as a spinner.
    void RedrawArea(const CascadeRect& area);
    // Marks the whole screen for repainting on the run loop.
    static void RedrawScreen();

    // The window that the focus moves to from focused for a direction key (see the rule
    // above), or null.
    static CascadeWindow* FindNavigationTarget(const CascadeWindow& focused, unsigned long key);

private:
    friend class CascadeWindowTree;

    CascadeRect SubtreeBounds() const;
    void RedrawSubtree();

    CascadeWindow* m_pParent = nullptr;
    std::vector<CascadeWindow*> m_children;
    CascadeRect m_rect;
    bool m_bMaterialized = false;
    bool m_bVanishing = false;
    uint32_t m_plane = 0;
};
