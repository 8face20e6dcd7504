// Server messages: one message read and handled per call, rectangles decoded straight into the
// video buffer. Boxes named by the server (sub-rectangles, CopyRect sources) are passed to the
// primitives as sent: they clip against the framebuffer, so a box partly outside it is drawn
// where it lies inside and nothing else happens.
#include "cursor.h"
#include "desktopsize.h"
#include "fbgl.h"
#include "hextile.h"
#include "rfbproto.h"
#include "session_state.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

template<typename T>
bool readRecord(SessionState& s, T& record)
{
    return s.stream.ReadExact(reinterpret_cast<char*>(&record), sizeof record);
}

// The rest of a message whose type byte has been read already.
template<typename T>
bool readRestOf(SessionState& s, T& msg)
{
    return s.stream.ReadExact(reinterpret_cast<char*>(&msg) + 1, sizeof msg - 1);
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
bool readInPieces(SessionState& s, uint64_t count, int recordSize, Use use)
{
    const uint64_t perPiece = rfbBufferSize / recordSize;
    while (count > 0) {
        const int n = static_cast<int>(std::min(count, perPiece));
        if (!s.stream.ReadExact(s.buffer, n * recordSize))
            return false;
        use(static_cast<const char*>(s.buffer), n);
        count -= n;
    }
    return true;
}

bool decodeRaw(SessionState& s, const rfbRectangle& r)
{
    int y = r.y;
    return readInPieces(s, r.h, r.w * sizeof(Pixel), [&](const char* rows, int n) {
        CopyDataToScreen(s.global_framebuffer, rows, r.x, y, r.w, n);
        y += n;
    });
}

bool decodeCopyRect(SessionState& s, const rfbRectangle& r)
{
    rfbCopyRect cr;
    if (!readRecord(s, cr))
        return false;
    gl_copybox(s.global_framebuffer, Swap16IfLE(cr.srcX), Swap16IfLE(cr.srcY), r.w, r.h, r.x, r.y);
    return true;
}

// The header common to RRE and CoRRE: the sub-rectangle count, then the background pixel,
// which fills the whole rectangle.
bool readBackground(SessionState& s, const rfbRectangle& r, uint32_t& nSubrects)
{
    rfbRREHeader header;
    Pixel bg;
    if (!readRecord(s, header) || !readRecord(s, bg))
        return false;
    nSubrects = Swap32IfLE(header.nSubrects);
    gl_fillbox(s.global_framebuffer, r.x, r.y, r.w, r.h, bg);
    return true;
}

bool decodeRRE(SessionState& s, const rfbRectangle& r)
{
    uint32_t nSubrects;
    if (!readBackground(s, r, nSubrects))
        return false;
    // One read per sub-rectangle: its pixel and its rfbRectangle.
    char record[sizeof(Pixel) + sizeof(rfbRectangle)];
    for (uint32_t i = 0; i < nSubrects; ++i) {
        if (!s.stream.ReadExact(record, sizeof record))
            return false;
        rfbRectangle sub;
        memcpy(&sub, record + sizeof(Pixel), sizeof sub);
        gl_fillbox(s.global_framebuffer, r.x + Swap16IfLE(sub.x), r.y + Swap16IfLE(sub.y),
            Swap16IfLE(sub.w), Swap16IfLE(sub.h), pixelAt(record));
    }
    return true;
}

bool decodeCoRRE(SessionState& s, const rfbRectangle& r)
{
    uint32_t nSubrects;
    if (!readBackground(s, r, nSubrects))
        return false;
    constexpr int recordSize = sizeof(Pixel) + sizeof(rfbCoRRERectangle);
    return readInPieces(s, nSubrects, recordSize, [&](const char* records, int n) {
        for (const char* p = records; p < records + n * recordSize; p += recordSize) {
            rfbCoRRERectangle sub;
            memcpy(&sub, p + sizeof(Pixel), sizeof sub);
            gl_fillbox(s.global_framebuffer, r.x + sub.x, r.y + sub.y, sub.w, sub.h, pixelAt(p));
        }
    });
}

// Decodes the payload of a rectangle inside the framebuffer.
bool decodePicture(SessionState& s, const rfbRectangle& r, uint32_t encoding)
{
    switch (encoding) {
    case rfbEncodingRaw:
        return decodeRaw(s, r);
    case rfbEncodingCopyRect:
        return decodeCopyRect(s, r);
    case rfbEncodingRRE:
        return decodeRRE(s, r);
    case rfbEncodingCoRRE:
        return decodeCoRRE(s, r);
    case rfbEncodingHextile:
        return HandleHextileEncoding16(
            s.stream, s.global_framebuffer, s.buffer, r.x, r.y, r.w, r.h);
    case rfbEncodingZRLE:
        return s.zrle.HandleZRLEEncoding16(
            s.stream, s.global_framebuffer, s.report, r.x, r.y, r.w, r.h);
    case rfbEncodingTight:
        return s.tight.HandleTightEncoding16(
            s.stream, s.global_framebuffer, s.report, r.x, r.y, r.w, r.h);
    case rfbEncodingSharedMemory:
        return true;
    default:
        s.report.say("unknown rect encoding %d\n", static_cast<int32_t>(encoding));
        return false;
    }
}

// Checks one rectangle against the framebuffer and decodes its payload. Pseudo-encodings that
// were offered carry no picture, so the framebuffer's bounds do not apply to them.
bool decodeRectangle(SessionState& s, const rfbFramebufferUpdateRectHeader& header)
{
    const rfbRectangle& r = header.r;
    if (header.encoding == rfbEncodingNewFBSize && s.options.takesSizeChanges)
        return HandleDesktopSize(s, r.w, r.h);
    if (header.encoding == rfbEncodingRichCursor && s.options.takesCursorShapes)
        return HandleCursorShape(s, r.x, r.y, r.w, r.h);
    // int sums: a 16-bit x + w must not wrap back inside the framebuffer.
    if (int { r.x } + r.w > s.si.framebufferWidth || int { r.y } + r.h > s.si.framebufferHeight) {
        s.report.say("rect too large: %dx%d at (%d, %d)\n", r.w, r.h, r.x, r.y);
        return false;
    }
    if (r.w == 0 || r.h == 0) {
        s.report.say("zero size rect - ignoring\n");
        return true;
    }
    if (!decodePicture(s, r, header.encoding))
        return false;
    s.drawn.push_back({ r.x, r.y, r.w, r.h });
    return true;
}

bool handleFramebufferUpdate(SessionState& s)
{
    rfbFramebufferUpdateMsg msg;
    if (!readRestOf(s, msg))
        return false;
    s.updateStart = { std::chrono::steady_clock::now(), s.stream.BytesRead() };
    // In the update loop the next request goes out now, so that the server prepares that
    // update while this one is decoded.
    if (s.requestAtUpdateHeader) {
        SendIncrementalFramebufferUpdateRequest(s);
        s.requestedAhead = true;
    }
    s.drawn.clear();
    const int nRects = Swap16IfLE(msg.nRects);
    for (int i = 0; i < nRects; ++i) {
        rfbFramebufferUpdateRectHeader header;
        if (!readRecord(s, header))
            return false;
        header.r = { Swap16IfLE(header.r.x), Swap16IfLE(header.r.y), Swap16IfLE(header.r.w),
            Swap16IfLE(header.r.h) };
        header.encoding = Swap32IfLE(header.encoding);
        // Tight servers send a count of 65535 and end the update with LastRect.
        if (header.encoding == rfbEncodingLastRect)
            return true;
        if (!decodeRectangle(s, header))
            return false;
    }
    return true;
}

bool handleSetColourMapEntries(SessionState& s)
{
    rfbSetColourMapEntriesMsg msg;
    if (!readRestOf(s, msg))
        return false;
    int index = Swap16IfLE(msg.firstColour);
    constexpr int entrySize = 6;
    return readInPieces(s, Swap16IfLE(msg.nColours), entrySize, [&](const char* entries, int n) {
        for (const char* e = entries; e < entries + n * entrySize; e += entrySize) {
            uint16_t rgb[3];
            memcpy(rgb, e, sizeof rgb);
            gl_setpalettecolor(index++, Swap16IfLE(rgb[0]), Swap16IfLE(rgb[1]), Swap16IfLE(rgb[2]));
        }
    });
}

bool handleServerCutText(SessionState& s)
{
    rfbServerCutTextMsg msg;
    if (!readRestOf(s, msg))
        return false;
    // The text is not used; reading it in pieces keeps a huge length from costing memory.
    return readInPieces(s, Swap32IfLE(msg.length), 1, [](const char*, int) {});
}

} // namespace

bool HandleRFBServerMessage(SessionState& s)
{
    uint8_t type;
    if (!readRecord(s, type))
        return false;
    // A server may stay silent between messages for ever, but not in the middle of one.
    s.stream.beginMessage(std::chrono::milliseconds(s.options.setupTimeoutMs));
    s.lastServerMessageType = type;
    switch (type) {
    case rfbFramebufferUpdate:
        return handleFramebufferUpdate(s);
    case rfbSetColourMapEntries:
        return handleSetColourMapEntries(s);
    case rfbBell:
        return true;
    case rfbServerCutText:
        return handleServerCutText(s);
    default:
        s.report.say("unknown message type %d from VNC server\n", type);
        return false;
    }
}
