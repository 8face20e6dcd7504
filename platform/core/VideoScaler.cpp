#include "VideoScaler.h"

#include "CascadeApp.h"
#include "CascadeDisplay.h"
#include "CascadeScreen.h"
#include "CascadeVideoPlane.h"

#include <algorithm>

namespace {

constexpr unsigned long kBytesPerPixel = 2;
constexpr unsigned long kMaxBlockBytes = static_cast<unsigned long>(VideoScaler::kMaxSourceSide)
    * VideoScaler::kMaxSourceSide * kBytesPerPixel;

// The picture of the one scaler that is shown.
const CascadeVideoPlane* g_pShownPlane = nullptr;

void wakeTheApp()
{
    if (CascadeApp::s_pTheApp != nullptr)
        CascadeApp::s_pTheApp->Wake();
}

// The plane itself changed (shown, hidden, moved, resized, other memory): drawn anew.
void markVideoReplaced()
{
    CascadeDisplay::Get().NotifyVideoReplaced();
    wakeTheApp();
}

} // namespace

VideoScaler::VideoScaler()
    : m_pPlane(std::make_unique<CascadeVideoPlane>())
{
    // Builds the display state before this scaler completes, so that it outlives the scaler
    // (a static window's scaler tells the display when it closes at exit).
    CascadeDisplay::Get();
}

VideoScaler::~VideoScaler()
{
    Close();
}

bool VideoScaler::Open(ScalerColorFormat format)
{
    if (m_bOpen || format != kColorFormatRGB565)
        return false;
    const CascadeDims screen = CascadeScreen().GetScreenDims();
    *m_pPlane = {};
    m_pPlane->crop = { 0, 0, screen.w, screen.h };
    m_bOpen = true;
    m_bSourceSet = m_bDestSet = false;
    return true;
}

bool VideoScaler::SetSourceWindow(const CascadeDims& source, unsigned long& pitch)
{
    if (!m_bOpen || source.w == 0 || source.h == 0 || source.w > kMaxSourceSide
        || source.h > kMaxSourceSide)
        return false;
    Hide();
    m_pPlane->source = source;
    m_pPlane->pitch = (source.w + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment;
    m_pPlane->pVram = nullptr;
    m_bSourceSet = true;
    pitch = m_pPlane->pitch;
    return true;
}

unsigned char* VideoScaler::AllocateScalerVRAM(unsigned long bytes)
{
    if (!m_bOpen || bytes == 0 || bytes > kMaxBlockBytes)
        return nullptr;
    Block block;
    block.bytes = std::make_unique<unsigned char[]>(bytes);
    block.size = bytes;
    m_blocks.push_back(std::move(block));
    return m_blocks.back().bytes.get();
}

const VideoScaler::Block* VideoScaler::FindBlock(const unsigned char* vram) const
{
    const auto found = std::find_if(m_blocks.begin(), m_blocks.end(),
        [vram](const Block& block) { return vram != nullptr && block.bytes.get() == vram; });
    return found == m_blocks.end() ? nullptr : &*found;
}

bool VideoScaler::SetSourceVRAM(unsigned char* vram)
{
    const Block* block = FindBlock(vram);
    if (!m_bOpen || !m_bSourceSet || block == nullptr
        || block->size
            < static_cast<unsigned long>(m_pPlane->pitch) * m_pPlane->source.h * kBytesPerPixel)
        return false;
    m_pPlane->pVram = vram;
    if (m_bShown)
        markVideoReplaced();
    return true;
}

bool VideoScaler::SetDestWindow(const CascadeRect& rect, bool)
{
    if (!m_bOpen || rect.IsEmpty())
        return false;
    m_pPlane->dest = rect;
    m_bDestSet = true;
    if (m_bShown)
        markVideoReplaced();
    return true;
}

bool VideoScaler::SetCropWindow(const CascadeRect& rect)
{
    if (!m_bOpen)
        return false;
    m_pPlane->crop = rect;
    if (m_bShown)
        markVideoReplaced();
    return true;
}

bool VideoScaler::Show(ScalerBlendMode mode)
{
    if (!m_bOpen || mode != kBlendModeAdd || m_pPlane->pVram == nullptr || !m_bDestSet)
        return false;
    m_bShown = true;
    g_pShownPlane = m_pPlane.get();
    markVideoReplaced();
    return true;
}

void VideoScaler::Hide()
{
    if (!m_bShown)
        return;
    m_bShown = false;
    if (g_pShownPlane == m_pPlane.get())
        g_pShownPlane = nullptr;
    markVideoReplaced();
}

bool VideoScaler::Close()
{
    if (!m_bOpen)
        return false;
    Hide();
    m_bOpen = false;
    m_bSourceSet = m_bDestSet = false;
    m_pPlane->pVram = nullptr;
    return true;
}

bool VideoScaler::FreeScalerVRAM(unsigned char* vram)
{
    const Block* block = FindBlock(vram);
    if (block == nullptr)
        return false;
    if (m_pPlane->pVram == vram) {
        Hide();
        m_pPlane->pVram = nullptr;
    }
    m_blocks.erase(m_blocks.begin() + (block - m_blocks.data()));
    return true;
}

void VideoScaler::NotifySourceChanged(const CascadeRect& changed) const
{
    // Reads no member: the communication thread calls this while the framework thread may
    // be changing the scaler.
    CascadeDisplay::Get().NotifyVideoChanged(changed);
    wakeTheApp();
}

void VideoScaler::NotifySourceChanged() const
{
    NotifySourceChanged({ 0, 0, kMaxSourceSide, kMaxSourceSide });
}

const CascadeVideoPlane* CascadeShownVideoPlane()
{
    return g_pShownPlane;
}
