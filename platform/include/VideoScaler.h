// The hardware video scaler: shows a block of video memory (the source) scaled into a
// rectangle of the output (the destination), under the graphics plane. Set-up order: Open,
// SetSourceWindow, AllocateScalerVRAM, SetSourceVRAM, SetDestWindow, SetCropWindow (optional),
// Show; a call out of that order returns false (or null) and changes nothing. Close hides and
// closes; memory stays allocated until FreeScalerVRAM or the destructor.
//
// Threads: framework thread, except NotifySourceChanged. The memory itself may be written by
// any thread while shown: the display reads it without a lock, as scaler hardware does.
#pragma once

#include "CascadeGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

enum ScalerColorFormat : uint32_t {
    kColorFormatRGB565 = 4, // 16 bits per pixel, red in the top 5 bits, in the host's byte order
};

enum ScalerBlendMode : uint32_t {
    kBlendModeAdd = 0, // the graphics plane is blended over the picture by its alpha
};

// What a shown scaler puts on the output; the backends read it (CascadeVideoPlane.h).
struct CascadeVideoPlane;

class VideoScaler {
public:
    // The largest source the hardware takes, in pixels each way.
    static constexpr uint32_t kMaxSourceSide = 4096;
    // The source pitch is the width rounded up to a multiple of this many pixels.
    static constexpr uint32_t kPitchAlignment = 32;

    VideoScaler();
    ~VideoScaler();
    VideoScaler(const VideoScaler&) = delete;
    VideoScaler& operator=(const VideoScaler&) = delete;

    // Opens for a source format; only kColorFormatRGB565 succeeds. False when already open.
    bool Open(ScalerColorFormat format);
    // Sets the source size and returns the pitch through pitch. False for a zero side or one
    // over kMaxSourceSide. Forgets a source memory set before.
    bool SetSourceWindow(const CascadeDims& source, unsigned long& pitch);
    // Memory for the source, zeroed; null when not open, bytes is 0 or more than the largest
    // source needs.
    unsigned char* AllocateScalerVRAM(unsigned long bytes);
    // Makes memory from AllocateScalerVRAM the source; false when it is not this scaler's or
    // smaller than source height x pitch x 2 bytes.
    bool SetSourceVRAM(unsigned char* vram);
    // Places the picture on the output; false for an empty rectangle. bWaitForVSync is taken
    // and has no effect (frames are paced by the run loop).
    bool SetDestWindow(const CascadeRect& rect, bool bWaitForVSync);
    // Limits where on the output the picture shows (output pixels); the default is the whole
    // output.
    bool SetCropWindow(const CascadeRect& rect);
    // Makes the picture visible; false unless source memory and destination are set.
    bool Show(ScalerBlendMode mode);
    bool IsOpen() const { return m_bOpen; }
    bool IsShown() const { return m_bShown; }
    // Hides the picture and closes; false when not open.
    bool Close();
    // Releases memory from AllocateScalerVRAM (hiding the picture if it is the source); false
    // for memory that is not this scaler's.
    bool FreeScalerVRAM(unsigned char* vram);

    // Tells the display that the source pixels in changed (source pixels; what lies outside
    // the source is ignored) were written, so that the next frame shows them: only what was
    // reported is taken to the screen. Any thread; a few atomic operations, meant to be called
    // for each rectangle that an update drew.
    void NotifySourceChanged(const CascadeRect& changed) const;
    // The same for the whole source.
    void NotifySourceChanged() const;

private:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        unsigned long size = 0;
    };

    void Hide();
    const Block* FindBlock(const unsigned char* vram) const;

    bool m_bOpen = false;
    bool m_bShown = false;
    bool m_bSourceSet = false;
    bool m_bDestSet = false;
    std::unique_ptr<CascadeVideoPlane> m_pPlane;
    std::vector<Block> m_blocks;
};
