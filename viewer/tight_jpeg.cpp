// libjpeg reports errors through callbacks that must not return, so they jump back into decode,
// whose body holds nothing that needs destroying. Warnings (data cut short, bytes where a marker
// should be) mean a corrupt image here, and end the decoding the same way.
#include "tight_jpeg.h"

#include "corrupt_data.h"
#include "fbgl.h"
#include "rfbproto.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

namespace {

// libjpeg-turbo writes RGB565 pixels low byte first whatever the machine; the framebuffer holds
// them in the machine's order.
void toHostOrder(uint16_t* pixels, int count)
{
    if (hostIsLittleEndian())
        return;
    for (int i = 0; i < count; ++i)
        pixels[i] = static_cast<uint16_t>((pixels[i] << 8) | (pixels[i] >> 8));
}

// The rows drawn at a time: a band of at most bandPixels pixels and bandRowsMax rows, and at
// least one row.
constexpr int bandPixels = 65536;
constexpr int bandRowsMax = 64;
// Servers send baseline JPEG, which libjpeg decodes a few rows at a time. A progressive (multi-
// scan) image is held whole as coefficients, 2 bytes a pixel a component: its size may not ask
// for more than this.
constexpr int64_t maxCoefficientBytes = 16 * 1024 * 1024;

} // namespace

struct JpegRectDecoder::Decompressor {
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    std::jmp_buf failed;
    char reason[JMSG_LENGTH_MAX] = {};
    bool readFailed = false;
    Stream* stream = nullptr; // the current rectangle's
    const Framebuffer* fb = nullptr;
    const Reporter* report = nullptr;
    uint32_t left = 0; // JPEG bytes not yet read from the stream
    JOCTET in[16384];
    Pixel band[bandPixels];

    Decompressor()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = fail;
        errors.emit_message = warn;
        jpeg_create_decompress(&info);
        info.client_data = this;
        source.init_source = [](j_decompress_ptr) {};
        source.fill_input_buffer = fillInput;
        source.skip_input_data = skipInput;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = [](j_decompress_ptr) {};
        info.src = &source;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }

    static Decompressor& of(j_common_ptr info)
    {
        return *static_cast<Decompressor*>(info->client_data);
    }
    static Decompressor& of(j_decompress_ptr info)
    {
        return *static_cast<Decompressor*>(info->client_data);
    }

    [[noreturn]] static void fail(j_common_ptr info)
    {
        Decompressor& d = of(info);
        info->err->format_message(info, d.reason);
        std::longjmp(d.failed, 1);
    }

    static void warn(j_common_ptr info, int level)
    {
        if (level < 0)
            fail(info);
    }

    [[noreturn]] static void failWith(Decompressor& d, const char* reason)
    {
        snprintf(d.reason, sizeof d.reason, "%s", reason);
        std::longjmp(d.failed, 1);
    }

    static boolean fillInput(j_decompress_ptr info)
    {
        Decompressor& d = of(info);
        if (d.left == 0)
            failWith(d, "the image runs past its data");
        const uint32_t n = std::min<uint32_t>(d.left, sizeof d.in);
        if (!d.stream->ReadExact(reinterpret_cast<char*>(d.in), static_cast<int>(n))) {
            d.readFailed = true;
            std::longjmp(d.failed, 1);
        }
        d.left -= n;
        d.source.next_input_byte = d.in;
        d.source.bytes_in_buffer = n;
        return TRUE;
    }

    static void skipInput(j_decompress_ptr info, long count)
    {
        Decompressor& d = of(info);
        while (count > static_cast<long>(d.source.bytes_in_buffer)) {
            count -= static_cast<long>(d.source.bytes_in_buffer);
            fillInput(info);
        }
        d.source.next_input_byte += count;
        d.source.bytes_in_buffer -= count;
    }

    // Reads and drops what is left of the data after the image's end.
    bool skipRest()
    {
        while (left > 0) {
            const uint32_t n = std::min<uint32_t>(left, sizeof in);
            if (!stream->ReadExact(reinterpret_cast<char*>(in), static_cast<int>(n)))
                return false;
            left -= n;
        }
        return true;
    }

    // Decodes the image band by band into the rectangle. Holds nothing that needs destroying,
    // since the error callbacks jump out of it.
    bool decode(int rx, int ry, int rw, int rh)
    {
        if (setjmp(failed)) {
            jpeg_abort_decompress(&info);
            return readFailed ? false : corruptData(*report, "Tight", reasonText());
        }
        jpeg_read_header(&info, TRUE);
        if (static_cast<int>(info.image_width) != rw || static_cast<int>(info.image_height) != rh) {
            snprintf(reason, sizeof reason, "a JPEG image of %u x %u in a rectangle of %d x %d",
                info.image_width, info.image_height, rw, rh);
            jpeg_abort_decompress(&info);
            return corruptData(*report, "Tight", reason);
        }
        if (jpeg_has_multiple_scans(&info)
            && int64_t { rw } * rh * info.num_components * 2 > maxCoefficientBytes) {
            jpeg_abort_decompress(&info);
            return corruptData(*report, "Tight", "a progressive JPEG image too large to hold");
        }
        info.out_color_space = JCS_RGB565;
        info.dither_mode = JDITHER_NONE;
        jpeg_start_decompress(&info);
        const int bandRows = std::clamp(bandPixels / rw, 1, bandRowsMax);
        JSAMPROW rows[bandRowsMax];
        while (info.output_scanline < info.output_height) {
            const int top = static_cast<int>(info.output_scanline);
            const int count = std::min(bandRows, rh - top);
            for (int i = 0; i < count; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>(band + i * rw);
            for (int done = 0; done < count;)
                done += static_cast<int>(
                    jpeg_read_scanlines(&info, rows + done, static_cast<JDIMENSION>(count - done)));
            toHostOrder(band, rw * count);
            gl_putbox(*fb, rx, ry + top, rw, count, band);
        }
        jpeg_finish_decompress(&info);
        return skipRest();
    }

    const char* reasonText()
    {
        if (reason[0] == '\0')
            snprintf(reason, sizeof reason, "not a JPEG image");
        return reason;
    }
};

JpegRectDecoder::JpegRectDecoder()
    : m_decompressor(std::make_unique<Decompressor>())
{
}

JpegRectDecoder::~JpegRectDecoder() = default;

bool JpegRectDecoder::decode(Stream& stream, const Framebuffer& fb, const Reporter& report,
    uint32_t length, int rx, int ry, int rw, int rh)
{
    Decompressor& d = *m_decompressor;
    d.stream = &stream;
    d.fb = &fb;
    d.report = &report;
    d.left = length;
    d.readFailed = false;
    d.reason[0] = '\0';
    d.source.next_input_byte = nullptr;
    d.source.bytes_in_buffer = 0;
    return d.decode(rx, ry, rw, rh);
}
