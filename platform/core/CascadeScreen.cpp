#include "CascadeScreen.h"

#include "CascadePlatformSettings.h"

#include <iterator>

CascadeDims CascadeScreen::GetScreenDims() const
{
    return kCascadeOutputModes[CascadePlatformSettings::Get().outputIndex].dims;
}

bool CascadeScreen::GetCurrentOutputResolution(unsigned long& index) const
{
    index = CascadePlatformSettings::Get().outputIndex;
    return true;
}

bool CascadeScreen::GetOutputResolutionScaleRect(unsigned long index, CascadeRect& rect) const
{
    if (index >= std::size(kCascadeOutputModes))
        return false;
    const CascadeDims dims = kCascadeOutputModes[index].dims;
    const uint32_t percent = CascadePlatformSettings::Get().overscanPercent;
    rect = { 0, 0, dims.w, dims.h };
    // Half of the trimmed share comes off each side.
    rect.InsetRect(int32_t(dims.w * percent / 200), int32_t(dims.h * percent / 200));
    return true;
}

double CascadeScreen::GetUiScale() const
{
    constexpr double kLayoutHeight = 720;
    return GetScreenDims().h / kLayoutHeight;
}

CascadeRect CascadeScreen::GetSafeRect() const
{
    CascadeRect rect;
    GetOutputResolutionScaleRect(CascadePlatformSettings::Get().outputIndex, rect);
    return rect;
}

bool CascadeScreen::SelectOutputResolution(unsigned long index)
{
    if (index >= std::size(kCascadeOutputModes))
        return false;
    CascadePlatformSettings::Get().outputIndex = index;
    return true;
}

bool CascadeScreen::SelectOverscan(uint32_t percent)
{
    if (percent > kCascadeMaxOverscanPercent)
        return false;
    CascadePlatformSettings::Get().overscanPercent = percent;
    return true;
}
