// Server messages: one message read and handled per call, rectangles decoded straight into the
// video buffer. Boxes named by the server (sub-rectangles, CopyRect sources) are passed to the
// primitives as sent: they clip against the framebuffer, so a box partly outside it is drawn
// where it lies inside and nothing else happens.
#include "args.h"
#include "cursor.h"
#include "desktopsize.h"
#include "fbgl.h"
#include "hextile.h"
#include "rfbproto.h"
#include "sockets.h"
#include "tight.h"
#include "zrle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

alignas(Pixel) char buffer[rfbBufferSize];
uint8_t lastServerMessageType = 0;
std::atomic<rfbUpdateHeaderHook> updateHeaderHook { nullptr };

namespace {

template<typename T>
bool readRecord(T& record)
{
    return ReadExact(rfbsock, reinterpret_cast<char*>(&record), sizeof record);
}

// The rest of a message whose type byte has been read already.
template<typename T>
bool readRestOf(T& msg)
{
    return ReadExact(rfbsock, reinterpret_cast<char*>(&msg) + 1, sizeof msg - 1);
}

Pixel pixelAt(const char* bytes)
{
    Pixel p;
    memcpy(&p, bytes, sizeof p);
    return p;
}

// Reads count records of recordSize bytes into buffer, as many whole records at a time as it
// holds, and hands each piece to use(records, n). So a count from the server can neither
// overflow a read size nor cost memory.
template<typename Use>
bool readInPieces(uint64_t count, int recordSize, Use use)
{
    const uint64_t perPiece = rfbBufferSize / recordSize;
    while (count > 0) {
        const int n = static_cast<int>(std::min(count, perPiece));
        if (!ReadExact(rfbsock, buffer, n * recordSize))
            return false;
        use(static_cast<const char*>(buffer), n);
        count -= n;
    }
    return true;
}

bool decodeRaw(const rfbRectangle& r)
{
    int y = r.y;
    return readInPieces(r.h, r.w * sizeof(Pixel), [&](const char* rows, int n) {
        CopyDataToScreen(rows, r.x, y, r.w, n);
        y += n;
    });
}

bool decodeCopyRect(const rfbRectangle& r)
{
    rfbCopyRect cr;
    if (!readRecord(cr))
        return false;
    gl_copybox(Swap16IfLE(cr.srcX), Swap16IfLE(cr.srcY), r.w, r.h, r.x, r.y);
    return true;
}

// The header common to RRE and CoRRE: the sub-rectangle count, then the background pixel,
// which fills the whole rectangle.
bool readBackground(const rfbRectangle& r, uint32_t& nSubrects)
{
    rfbRREHeader header;
    Pixel bg;
    if (!readRecord(header) || !readRecord(bg))
        return false;
    nSubrects = Swap32IfLE(header.nSubrects);
    gl_fillbox(r.x, r.y, r.w, r.h, bg);
    return true;
}

bool decodeRRE(const rfbRectangle& r)
{
    uint32_t nSubrects;
    if (!readBackground(r, nSubrects))
        return false;
    // One read per sub-rectangle: its pixel and its rfbRectangle.
    char record[sizeof(Pixel) + sizeof(rfbRectangle)];
    for (uint32_t i = 0; i < nSubrects; ++i) {
        if (!ReadExact(rfbsock, record, sizeof record))
            return false;
        rfbRectangle sub;
        memcpy(&sub, record + sizeof(Pixel), sizeof sub);
        gl_fillbox(r.x + Swap16IfLE(sub.x), r.y + Swap16IfLE(sub.y), Swap16IfLE(sub.w),
            Swap16IfLE(sub.h), pixelAt(record));
    }
    return true;
}

bool decodeCoRRE(const rfbRectangle& r)
{
    uint32_t nSubrects;
    if (!readBackground(r, nSubrects))
        return false;
    constexpr int recordSize = sizeof(Pixel) + sizeof(rfbCoRRERectangle);
    return readInPieces(nSubrects, recordSize, [&](const char* records, int n) {
        for (const char* p = records; p < records + n * recordSize; p += recordSize) {
            rfbCoRRERectangle sub;
            memcpy(&sub, p + sizeof(Pixel), sizeof sub);
            gl_fillbox(r.x + sub.x, r.y + sub.y, sub.w, sub.h, pixelAt(p));
        }
    });
}

// Checks one rectangle against the framebuffer and decodes its payload. Pseudo-encodings that
// were offered carry no picture, so the framebuffer's bounds do not apply to them.
bool decodeRectangle(const rfbFramebufferUpdateRectHeader& header)
{
    const rfbRectangle& r = header.r;
    if (header.encoding == rfbEncodingNewFBSize && deskfeed_takes_size_changes())
        return HandleDesktopSize(r.w, r.h);
    if (header.encoding == rfbEncodingRichCursor && deskfeed_takes_cursor_shapes())
        return HandleCursorShape(r.x, r.y, r.w, r.h);
    // int sums: a 16-bit x + w must not wrap back inside the framebuffer.
    if (int { r.x } + r.w > si.framebufferWidth || int { r.y } + r.h > si.framebufferHeight) {
        fprintf(stderr, "%s: rect too large: %dx%d at (%d, %d)\n", programName, r.w, r.h, r.x, r.y);
        return false;
    }
    if (r.w == 0 || r.h == 0) {
        fprintf(stderr, "%s: zero size rect - ignoring\n", programName);
        return true;
    }
    switch (header.encoding) {
    case rfbEncodingRaw:
        return decodeRaw(r);
    case rfbEncodingCopyRect:
        return decodeCopyRect(r);
    case rfbEncodingRRE:
        return decodeRRE(r);
    case rfbEncodingCoRRE:
        return decodeCoRRE(r);
    case rfbEncodingHextile:
        return HandleHextileEncoding16(r.x, r.y, r.w, r.h);
    case rfbEncodingZRLE:
        return HandleZRLEEncoding16(r.x, r.y, r.w, r.h);
    case rfbEncodingTight:
        return HandleTightEncoding16(r.x, r.y, r.w, r.h);
    case rfbEncodingSharedMemory:
        return true;
    default:
        fprintf(stderr, "%s: unknown rect encoding %d\n", programName,
            static_cast<int32_t>(header.encoding));
        return false;
    }
}

bool handleFramebufferUpdate()
{
    rfbFramebufferUpdateMsg msg;
    if (!readRestOf(msg))
        return false;
    if (const rfbUpdateHeaderHook hook = updateHeaderHook.load())
        hook();
    const int nRects = Swap16IfLE(msg.nRects);
    for (int i = 0; i < nRects; ++i) {
        rfbFramebufferUpdateRectHeader header;
        if (!readRecord(header))
            return false;
        header.r = { Swap16IfLE(header.r.x), Swap16IfLE(header.r.y), Swap16IfLE(header.r.w),
            Swap16IfLE(header.r.h) };
        header.encoding = Swap32IfLE(header.encoding);
        // Tight servers send a count of 65535 and end the update with LastRect.
        if (header.encoding == rfbEncodingLastRect)
            return true;
        if (!decodeRectangle(header))
            return false;
    }
    return true;
}

bool handleSetColourMapEntries()
{
    rfbSetColourMapEntriesMsg msg;
    if (!readRestOf(msg))
        return false;
    int index = Swap16IfLE(msg.firstColour);
    constexpr int entrySize = 6;
    return readInPieces(Swap16IfLE(msg.nColours), entrySize, [&](const char* entries, int n) {
        for (const char* e = entries; e < entries + n * entrySize; e += entrySize) {
            uint16_t rgb[3];
            memcpy(rgb, e, sizeof rgb);
            gl_setpalettecolor(index++, Swap16IfLE(rgb[0]), Swap16IfLE(rgb[1]), Swap16IfLE(rgb[2]));
        }
    });
}

bool handleServerCutText()
{
    rfbServerCutTextMsg msg;
    if (!readRestOf(msg))
        return false;
    // The text is not used; reading it in pieces keeps a huge length from costing memory.
    return readInPieces(Swap32IfLE(msg.length), 1, [](const char*, int) {});
}

} // namespace

bool HandleRFBServerMessage()
{
    uint8_t type;
    if (!readRecord(type))
        return false;
    lastServerMessageType = type;
    switch (type) {
    case rfbFramebufferUpdate:
        return handleFramebufferUpdate();
    case rfbSetColourMapEntries:
        return handleSetColourMapEntries();
    case rfbBell:
        return true;
    case rfbServerCutText:
        return handleServerCutText();
    default:
        fprintf(stderr, "%s: unknown message type %d from VNC server\n", programName, type);
        return false;
    }
}
