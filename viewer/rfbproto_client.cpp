#include "rfbproto.h"
#include "session_state.h"
#include "sockets.h"

#include <cstring>

namespace {

// The session's own messages: written at once, after what waits in the outbox.
template<class Msg>
bool writeMessage(SessionState& s, const Msg& msg)
{
    return s.outbox.write(&msg, sizeof msg);
}

// Messages from any thread: into the outbox.
template<class Msg>
void putMessage(SessionState& s, const Msg& msg)
{
    s.outbox.put(&msg, sizeof msg);
}

// The SetEncodings list in its fixed message area; encodings past rfbMaxEncodings are dropped.
// The pseudo-encodings follow the encodings, in room of their own.
class EncodingList {
public:
    void add(uint32_t encoding)
    {
        if (m_count < rfbMaxEncodings) {
            m_encodings[m_count++] = Swap32IfLE(encoding);
        }
    }
    void addPseudo(uint32_t encoding)
    {
        if (m_count < rfbMaxEncodings + rfbMaxPseudoEncodings) {
            m_encodings[m_count++] = Swap32IfLE(encoding);
        }
    }

    bool send(SessionState& s) const
    {
        rfbSetEncodingsMsg header { rfbSetEncodings, 0,
            Swap16IfLE(static_cast<uint16_t>(m_count)) };
        char area[sizeof header + sizeof m_encodings];
        memcpy(area, &header, sizeof header);
        memcpy(area + sizeof header, m_encodings, m_count * sizeof(uint32_t));
        return s.outbox.write(area, sizeof header + m_count * sizeof(uint32_t));
    }

private:
    uint32_t m_encodings[rfbMaxEncodings + rfbMaxPseudoEncodings] {};
    int m_count = 0;
};

bool sendPixelFormat(SessionState& s)
{
    rfbSetPixelFormatMsg spf {};
    spf.type = rfbSetPixelFormat;
    spf.format = s.myFormat;
    spf.format.redMax = Swap16IfLE(spf.format.redMax);
    spf.format.greenMax = Swap16IfLE(spf.format.greenMax);
    spf.format.blueMax = Swap16IfLE(spf.format.blueMax);
    return writeMessage(s, spf);
}

// How hard a Tight server compresses: zlib levels near the middle cost its CPU little more than
// the lowest and save a home network a good part of the bytes.
constexpr int tightCompressLevel = 6;

} // namespace

// Tight, then ZRLE, where chosen, the explicit encodings in option order, then the automatic ones
// that are still switched on. Raw (and the shared-memory encoding) only pay off when the server
// is on this machine, compression when it is not. The pseudo-encodings come last, each only when
// the program takes what it brings; Tight brings LastRect and its compression and JPEG levels.
bool SendEncodings(SessionState& s)
{
    const SessionConfig& o = s.options;
    EncodingList list;
    const bool sameMachine = SameMachine(s.rfbsock);
    const bool tight = OffersTight(o, sameMachine);
    if (tight) {
        list.add(rfbEncodingTight);
    }
    if (o.zrleChoice == ZrleChoice::Always || (o.zrleChoice == ZrleChoice::Auto && !sameMachine)) {
        list.add(rfbEncodingZRLE);
    }
    for (uint32_t encoding : o.explicitEncodings) {
        list.add(encoding);
    }
    // The shared-memory encoding replaces CopyRect.
    bool addCopyRect = o.addCopyRect;
    if (sameMachine) {
        if (o.shmId != -1) {
            list.add(rfbEncodingSharedMemory);
            addCopyRect = false;
        }
        list.add(rfbEncodingRaw);
    }
    if (addCopyRect) {
        list.add(rfbEncodingCopyRect);
    }
    if (o.addHextile) {
        list.add(rfbEncodingHextile);
    }
    if (o.addCoRRE) {
        list.add(rfbEncodingCoRRE);
    }
    if (o.addRRE) {
        list.add(rfbEncodingRRE);
    }
    if (o.takesSizeChanges) {
        list.addPseudo(rfbEncodingNewFBSize);
    }
    if (o.takesCursorShapes) {
        list.addPseudo(rfbEncodingRichCursor);
    }
    if (tight) {
        list.addPseudo(rfbEncodingLastRect);
        list.addPseudo(rfbEncodingCompressLevel0 + tightCompressLevel);
        if (s.jpegQuality.level() != noJpegQuality) {
            list.addPseudo(rfbEncodingQualityLevel0 + s.jpegQuality.level());
        }
    }
    return list.send(s);
}

bool OffersTight(const SessionConfig& options, bool sameMachine)
{
    return options.tightChoice == TightChoice::Always
        || (options.tightChoice == TightChoice::Auto && !sameMachine);
}

bool SetFormatAndEncodings(SessionState& s)
{
    return sendPixelFormat(s) && SendEncodings(s);
}

bool SendFramebufferUpdateRequest(SessionState& s, int x, int y, int w, int h, bool incremental)
{
    rfbFramebufferUpdateRequestMsg fur {};
    fur.type = rfbFramebufferUpdateRequest;
    fur.incremental = incremental ? 1 : 0;
    fur.x = Swap16IfLE(static_cast<uint16_t>(x));
    fur.y = Swap16IfLE(static_cast<uint16_t>(y));
    fur.w = Swap16IfLE(static_cast<uint16_t>(w));
    fur.h = Swap16IfLE(static_cast<uint16_t>(h));
    return writeMessage(s, fur);
}

bool SendIncrementalFramebufferUpdateRequest(SessionState& s)
{
    return SendFramebufferUpdateRequest(
        s, 0, 0, s.si.framebufferWidth, s.si.framebufferHeight, true);
}

void SendPointerEvent(SessionState& s, int x, int y, int buttonMask)
{
    rfbPointerEventMsg pe {};
    pe.type = rfbPointerEvent;
    pe.buttonMask = static_cast<uint8_t>(buttonMask);
    pe.x = Swap16IfLE(static_cast<uint16_t>(x < 0 ? 0 : x));
    pe.y = Swap16IfLE(static_cast<uint16_t>(y < 0 ? 0 : y));
    putMessage(s, pe);
}

void SendKeyEvent(SessionState& s, uint32_t key, bool down)
{
    rfbKeyEventMsg ke {};
    ke.type = rfbKeyEvent;
    ke.down = down ? 1 : 0;
    ke.key = Swap32IfLE(key);
    putMessage(s, ke);
}
