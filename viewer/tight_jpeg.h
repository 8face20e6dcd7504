// Tight's JPEG rectangles, decoded by libjpeg-turbo straight to RGB 5-6-5 in bands of rows, each
// drawn as soon as it is decoded. The JPEG data comes from the stream in pieces through the
// decompressor's source, so its length sizes nothing. Owned by the session's Tight decoder; the
// session's thread only.
#pragma once

#include "reporter.h"
#include "session.h"
#include "stream.h"

#include <cstdint>
#include <memory>

class JpegRectDecoder {
public:
    JpegRectDecoder();
    ~JpegRectDecoder();
    JpegRectDecoder(const JpegRectDecoder&) = delete;
    JpegRectDecoder& operator=(const JpegRectDecoder&) = delete;

    // Reads length bytes of JPEG data from stream and draws the image into the rectangle of fb
    // (checked against the framebuffer already), whose size it must have. False when a read
    // fails or the data is not a JPEG image of that size (reported through report); the stream
    // is then out of step and the session must end.
    bool decode(Stream& stream, const Framebuffer& fb, const Reporter& report, uint32_t length,
        int rx, int ry, int rw, int rh);

private:
    struct Decompressor;
    std::unique_ptr<Decompressor> m_decompressor;
};
