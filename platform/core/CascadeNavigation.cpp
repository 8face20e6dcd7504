// Focus navigation for the direction keys; the rule is stated in CascadeWindow.h.
#include "CascadeRemoteKeys.h"
#include "CascadeWindow.h"
#include "CascadeWindowTree.h"

#include <cstdlib>
#include <tuple>

namespace {

// One axis of a rectangle: where it starts and how far it reaches.
struct Span {
    int64_t start;
    int64_t end;
};

Span horizontal(const CascadeRect& rect)
{
    return { rect.x, rect.Right() };
}

Span vertical(const CascadeRect& rect)
{
    return { rect.y, rect.Bottom() };
}

// How a candidate lies from the focused window for one direction; lower sorts first.
struct Placement {
    bool bAhead = false; // at or beyond the focused window's edge on that side
    bool bInLine = false; // shares a row (or column) with the focused window
    int64_t gap = 0; // distance along the direction
    int64_t crossDistance = 0; // distance between the centres across the direction, doubled

    auto Rank() const { return std::tie(gap, crossDistance); }
};

Placement place(const CascadeRect& focused, const CascadeRect& candidate, unsigned long key)
{
    const bool bHorizontal = key == kRemoteLeft || key == kRemoteRight;
    const Span focusedAlong = bHorizontal ? horizontal(focused) : vertical(focused);
    const Span candidateAlong = bHorizontal ? horizontal(candidate) : vertical(candidate);
    const Span focusedAcross = bHorizontal ? vertical(focused) : horizontal(focused);
    const Span candidateAcross = bHorizontal ? vertical(candidate) : horizontal(candidate);
    const bool bForward = key == kRemoteRight || key == kRemoteDown;

    Placement placement;
    placement.gap = bForward ? candidateAlong.start - focusedAlong.end
                             : focusedAlong.start - candidateAlong.end;
    placement.bAhead = placement.gap >= 0;
    placement.bInLine
        = candidateAcross.end > focusedAcross.start && candidateAcross.start < focusedAcross.end;
    placement.crossDistance = std::llabs(
        (candidateAcross.start + candidateAcross.end) - (focusedAcross.start + focusedAcross.end));
    return placement;
}

} // namespace

CascadeWindow* CascadeWindow::FindNavigationTarget(const CascadeWindow& focused, unsigned long key)
{
    if (!IsRemoteDirectionKey(key))
        return nullptr;
    const std::vector<CascadeWindow*>& siblings = focused.m_pParent != nullptr
        ? focused.m_pParent->m_children
        : CascadeWindowTree::Get().GetShown();
    const CascadeRect from = focused.GetRectAbsolute();
    CascadeWindow* best = nullptr;
    Placement bestPlacement;
    for (CascadeWindow* candidate : siblings) {
        if (candidate == &focused || !candidate->WillAcceptFocus())
            continue;
        const Placement placement = place(from, candidate->GetRectAbsolute(), key);
        if (placement.bAhead && placement.bInLine
            && (best == nullptr || placement.Rank() < bestPlacement.Rank())) {
            best = candidate;
            bestPlacement = placement;
        }
    }
    return best;
}
