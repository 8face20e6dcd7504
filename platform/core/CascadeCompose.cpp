#include "CascadeCompose.h"

#include "CascadePixels.h"

#include <cstring>

void CascadeCopySharedVideoMemory(const CascadeVideoPlane& video, const CascadeRect& area,
    uint16_t* destination, uint32_t destinationPitch)
{
    const size_t rowBytes = size_t(area.w) * sizeof(uint16_t);
    const uint8_t* first
        = video.pVram + (size_t(area.y) * video.pitch + uint32_t(area.x)) * sizeof(uint16_t);
    for (uint32_t row = 0; row < area.h; ++row)
        std::memcpy(destination + size_t(row) * destinationPitch,
            first + size_t(row) * video.pitch * sizeof(uint16_t), rowBytes);
}

namespace {

// The source index that output offset i of an extent of n samples from a source of size.
uint32_t sampleAt(uint32_t i, uint32_t n, uint32_t size)
{
    return uint32_t((uint64_t(i) * 2 + 1) * size / (uint64_t(n) * 2));
}

void drawVideo(CascadeBitmap& output, const CascadeVideoPlane& video)
{
    std::vector<uint16_t> source(size_t(video.source.w) * video.source.h);
    CascadeCopySharedVideoMemory(
        video, { 0, 0, video.source.w, video.source.h }, source.data(), video.source.w);
    const CascadeDims dims = output.GetDims();
    const CascadeRect area = video.dest.Intersect(video.crop).Intersect({ 0, 0, dims.w, dims.h });
    uint32_t* pixels = output.GetPixels();
    for (uint32_t row = 0; row < area.h; ++row) {
        const uint32_t y = uint32_t(area.y) + row;
        const uint32_t sy = sampleAt(uint32_t(y - video.dest.y), video.dest.h, video.source.h);
        for (uint32_t column = 0; column < area.w; ++column) {
            const uint32_t x = uint32_t(area.x) + column;
            const uint32_t sx = sampleAt(uint32_t(x - video.dest.x), video.dest.w, video.source.w);
            pixels[size_t(y) * dims.w + x]
                = CascadePixels::FromRgb565(source[size_t(sy) * video.source.w + sx]);
        }
    }
}

} // namespace

CascadeBitmap CascadeComposeOutput(const CascadeBitmap& graphics, const CascadeVideoPlane* video)
{
    const CascadeDims dims = graphics.GetDims();
    CascadeBitmap output(dims);
    output.FillRect({ 0, 0, dims.w, dims.h }, CascadeColor(0, 0, 0, 255));
    if (video != nullptr && video->pVram != nullptr)
        drawVideo(output, *video);
    output.DrawBitmap(graphics, { 0, 0 });
    return output;
}
