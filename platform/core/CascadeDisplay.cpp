#include "CascadeDisplay.h"

#include "CascadeScreen.h"
#include "CascadeWindowTree.h"

CascadeDisplay& CascadeDisplay::Get()
{
    static CascadeDisplay display;
    return display;
}

bool CascadeDisplay::Open(CascadeBackend& backend, std::string& whyNot)
{
    const CascadeDims screen = CascadeScreen().GetScreenDims();
    if (!backend.Open(screen, whyNot))
        return false;
    m_pBackend = &backend;
    m_graphics.Create(screen);
    m_changed = {};
    m_videoDamage.AddReplaced();
    m_pacer = {};
    return true;
}

void CascadeDisplay::Close()
{
    m_pBackend = nullptr;
}

void CascadeDisplay::Repaint()
{
    CascadeWindowTree& tree = CascadeWindowTree::Get();
    if (!tree.HasDirty() || m_pBackend == nullptr)
        return;
    const CascadeDims dims = m_graphics.GetDims();
    const CascadeRect region = tree.TakeDirty().Intersect({ 0, 0, dims.w, dims.h });
    if (region.IsEmpty())
        return;
    tree.Paint(m_graphics, region);
    m_changed = m_changed.Union(region);
}

bool CascadeDisplay::HasFrameWaiting() const
{
    return m_pBackend != nullptr && (!m_changed.IsEmpty() || m_videoDamage.IsPending());
}

std::chrono::microseconds CascadeDisplay::TimeUntilNextFrame() const
{
    return m_pacer.TimeUntilNextFrame(CascadeFramePacer::Clock::now());
}

void CascadeDisplay::Present()
{
    if (m_pBackend == nullptr)
        return;
    const CascadeVideoPlane* video = CascadeShownVideoPlane();
    CascadeVideoDamage::Taken taken
        = m_videoDamage.Take(video != nullptr ? video->source : CascadeDims());
    CascadeFrameChanges changes {
        .graphics = m_changed, .bVideoReplaced = taken.bReplaced, .video = std::move(taken.areas)
    };
    m_changed = {};
    if (changes.IsEmpty())
        return;
    m_pBackend->Present(m_graphics, video, changes);
    m_pacer.Presented(CascadeFramePacer::Clock::now());
}
