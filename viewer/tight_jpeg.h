// Tight's JPEG rectangles, decoded by libjpeg-turbo straight to RGB 5-6-5 in bands of rows, each
// drawn as soon as it is decoded. The JPEG data comes from the socket in pieces through the
// decompressor's source, so its length sizes nothing. Owned by the Tight decoder; communication
// thread only.
#pragma once

#include <cstdint>
#include <memory>

class JpegRectDecoder {
public:
    JpegRectDecoder();
    ~JpegRectDecoder();
    JpegRectDecoder(const JpegRectDecoder&) = delete;
    JpegRectDecoder& operator=(const JpegRectDecoder&) = delete;

    // Reads length bytes of JPEG data from sock and draws the image into the rectangle (checked
    // against the framebuffer already), whose size it must have. False when a read fails or the
    // data is not a JPEG image of that size (reported on standard error); the stream is then
    // out of step and the session must end.
    bool decode(int sock, uint32_t length, int rx, int ry, int rw, int rh);

private:
    struct Decompressor;
    std::unique_ptr<Decompressor> m_decompressor;
};
