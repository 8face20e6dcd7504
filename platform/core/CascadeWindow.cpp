#include "CascadeWindow.h"

#include "CascadeScreen.h"
#include "CascadeWindowTree.h"

#include <algorithm>

CascadeWindow::CascadeWindow()
{
    // Builds the tree before this window completes, so the tree outlives it.
    CascadeWindowTree::Get();
}

CascadeWindow::~CascadeWindow()
{
    CascadeWindowTree& tree = CascadeWindowTree::Get();
    if (m_bMaterialized)
        RedrawScreen();
    tree.Forget(*this);
    if (m_pParent != nullptr)
        std::erase(m_pParent->m_children, this);
    for (CascadeWindow* child : m_children)
        child->m_pParent = nullptr;
}

void CascadeWindow::OnPaint(CascadeBitmap&) { }
void CascadeWindow::OnMaterialize() { }
void CascadeWindow::OnMaterialized() { }
void CascadeWindow::OnVanish() { }
void CascadeWindow::OnClearFocus() { }
void CascadeWindow::OnSetFocus() { }

bool CascadeWindow::OnKeyDown(unsigned long)
{
    return false;
}

bool CascadeWindow::OnKeyUp(unsigned long)
{
    return false;
}

bool CascadeWindow::OnNavKey(unsigned long, CascadeWindow*&)
{
    return false;
}

bool CascadeWindow::WillAcceptFocus()
{
    return true;
}

bool CascadeWindow::Materialize(uint32_t plane)
{
    if (m_pParent != nullptr || m_bMaterialized)
        return false;
    m_bMaterialized = true;
    m_plane = plane;
    CascadeWindowTree::Get().AddShown(*this);
    RedrawScreen();
    OnMaterialize();
    if (m_bMaterialized)
        OnMaterialized();
    return true;
}

void CascadeWindow::Vanish()
{
    if (!m_bMaterialized || m_bVanishing)
        return;
    m_bVanishing = true;
    OnVanish();
    m_bVanishing = false;
    CascadeWindowTree& tree = CascadeWindowTree::Get();
    tree.RemoveShown(*this);
    m_bMaterialized = false;
    CascadeWindow* focus = tree.GetFocus();
    if (focus == this || IsParentOf(focus))
        focus->ClearFocus(false);
    RedrawScreen();
}

bool CascadeWindow::IsShown() const
{
    const CascadeWindow* top = this;
    while (top->m_pParent != nullptr)
        top = top->m_pParent;
    return top->m_bMaterialized;
}

void CascadeWindow::AddChild(CascadeWindow* child)
{
    if (child == nullptr || child == this || child->IsParentOf(this))
        return;
    if (child->m_pParent != nullptr)
        child->m_pParent->RemoveChild(child);
    // A materialised window that becomes a child is shown through its new parent only.
    if (child->m_bMaterialized) {
        CascadeWindowTree::Get().RemoveShown(*child);
        child->m_bMaterialized = false;
    }
    child->m_pParent = this;
    m_children.push_back(child);
    child->RedrawSubtree();
}

void CascadeWindow::RemoveChild(CascadeWindow* child)
{
    if (child == nullptr || child->m_pParent != this)
        return;
    child->RedrawSubtree();
    std::erase(m_children, child);
    child->m_pParent = nullptr;
}

bool CascadeWindow::IsParentOf(const CascadeWindow* window) const
{
    for (const CascadeWindow* above = window ? window->m_pParent : nullptr; above != nullptr;
         above = above->m_pParent) {
        if (above == this)
            return true;
    }
    return false;
}

CascadeRect CascadeWindow::GetRectAbsolute() const
{
    CascadeRect rect = m_rect;
    for (const CascadeWindow* above = m_pParent; above != nullptr; above = above->m_pParent) {
        rect.x += above->m_rect.x;
        rect.y += above->m_rect.y;
    }
    return rect;
}

void CascadeWindow::SetRectAbsolute(const CascadeRect& rect)
{
    CascadeRect relative = rect;
    if (m_pParent != nullptr) {
        const CascadeRect parent = m_pParent->GetRectAbsolute();
        relative.x -= parent.x;
        relative.y -= parent.y;
    }
    SetRectRelative(relative);
}

void CascadeWindow::SetRectRelative(const CascadeRect& rect)
{
    RedrawSubtree();
    m_rect = rect;
    RedrawSubtree();
}

CascadeRect CascadeWindow::SubtreeBounds() const
{
    CascadeRect bounds = GetRectAbsolute();
    for (const CascadeWindow* child : m_children)
        bounds = bounds.Union(child->SubtreeBounds());
    return bounds;
}

void CascadeWindow::RedrawSubtree()
{
    if (IsShown())
        CascadeWindowTree::Get().MarkDirty(SubtreeBounds());
}

void CascadeWindow::Redraw()
{
    if (IsShown())
        CascadeWindowTree::Get().MarkDirty(GetRectAbsolute());
}

void CascadeWindow::RedrawArea(const CascadeRect& area)
{
    if (IsShown())
        CascadeWindowTree::Get().MarkDirty(GetRectAbsolute().Intersect(area));
}

void CascadeWindow::RedrawScreen()
{
    const CascadeDims screen = CascadeScreen().GetScreenDims();
    CascadeWindowTree::Get().MarkDirty({ 0, 0, screen.w, screen.h });
}

bool CascadeWindow::SetFocus(bool bRedraw)
{
    if (!WillAcceptFocus())
        return false;
    CascadeWindowTree& tree = CascadeWindowTree::Get();
    CascadeWindow* previous = tree.GetFocus();
    if (previous == this)
        return true;
    tree.SetFocusPointer(this);
    if (previous != nullptr) {
        previous->OnClearFocus();
        if (bRedraw)
            previous->Redraw();
    }
    OnSetFocus();
    if (bRedraw)
        Redraw();
    return true;
}

void CascadeWindow::ClearFocus(bool bRedraw)
{
    CascadeWindowTree& tree = CascadeWindowTree::Get();
    if (tree.GetFocus() != this)
        return;
    tree.SetFocusPointer(nullptr);
    OnClearFocus();
    if (bRedraw)
        Redraw();
}

CascadeWindow* CascadeWindow::GetFocus()
{
    return CascadeWindowTree::Get().GetFocus();
}

bool CascadeWindow::IsActiveFocus() const
{
    return CascadeWindowTree::Get().GetFocus() == this;
}
