#include "args.h"
#include "cursor.h"
#include "desktopsize.h"
#include "rfbproto.h"
#include "sockets.h"

#include <cstring>

namespace {

template<class Msg>
bool writeMessage(const Msg& msg)
{
    return WriteExact(rfbsock, reinterpret_cast<const char*>(&msg), sizeof msg);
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

    bool send() const
    {
        rfbSetEncodingsMsg header { rfbSetEncodings, 0,
            Swap16IfLE(static_cast<uint16_t>(m_count)) };
        char area[sizeof header + sizeof m_encodings];
        memcpy(area, &header, sizeof header);
        memcpy(area + sizeof header, m_encodings, m_count * sizeof(uint32_t));
        return WriteExact(
            rfbsock, area, static_cast<int>(sizeof header + m_count * sizeof(uint32_t)));
    }

private:
    uint32_t m_encodings[rfbMaxEncodings + rfbMaxPseudoEncodings] {};
    int m_count = 0;
};

bool sendPixelFormat()
{
    rfbSetPixelFormatMsg spf {};
    spf.type = rfbSetPixelFormat;
    spf.format = myFormat;
    spf.format.redMax = Swap16IfLE(spf.format.redMax);
    spf.format.greenMax = Swap16IfLE(spf.format.greenMax);
    spf.format.blueMax = Swap16IfLE(spf.format.blueMax);
    return writeMessage(spf);
}

// How hard a Tight server compresses: zlib levels near the middle cost its CPU little more than
// the lowest and save a home network a good part of the bytes.
constexpr int tightCompressLevel = 6;

// Tight, then ZRLE, where chosen, the explicit encodings in option order, then the automatic ones
// that are still switched on. Raw (and the shared-memory encoding) only pay off when the server
// is on this machine, compression when it is not. The pseudo-encodings come last, each only when
// the program takes what it brings; Tight brings LastRect and its compression and JPEG levels.
bool sendEncodings(int jpegQuality)
{
    EncodingList list;
    const bool sameMachine = SameMachine(rfbsock);
    const bool tight = OffersTight(sameMachine);
    if (tight) {
        list.add(rfbEncodingTight);
    }
    if (zrleChoice == ZrleChoice::Always || (zrleChoice == ZrleChoice::Auto && !sameMachine)) {
        list.add(rfbEncodingZRLE);
    }
    for (int i = 0; i < nExplicitEncodings; ++i) {
        list.add(explicitEncodings[i]);
    }
    if (sameMachine) {
        if (shmId != -1) {
            list.add(rfbEncodingSharedMemory);
            addCopyRect = false;
        }
        list.add(rfbEncodingRaw);
    }
    if (addCopyRect) {
        list.add(rfbEncodingCopyRect);
    }
    if (addHextile) {
        list.add(rfbEncodingHextile);
    }
    if (addCoRRE) {
        list.add(rfbEncodingCoRRE);
    }
    if (addRRE) {
        list.add(rfbEncodingRRE);
    }
    if (deskfeed_takes_size_changes()) {
        list.addPseudo(rfbEncodingNewFBSize);
    }
    if (deskfeed_takes_cursor_shapes()) {
        list.addPseudo(rfbEncodingRichCursor);
    }
    if (tight) {
        list.addPseudo(rfbEncodingLastRect);
        list.addPseudo(rfbEncodingCompressLevel0 + tightCompressLevel);
        if (jpegQuality != noJpegQuality) {
            list.addPseudo(rfbEncodingQualityLevel0 + jpegQuality);
        }
    }
    return list.send();
}

} // namespace

bool OffersTight(bool sameMachine)
{
    return tightChoice == TightChoice::Always || (tightChoice == TightChoice::Auto && !sameMachine);
}

bool SetFormatAndEncodings(int jpegQuality)
{
    return sendPixelFormat() && sendEncodings(jpegQuality);
}

bool SendEncodings(int jpegQuality)
{
    return sendEncodings(jpegQuality);
}

bool SendFramebufferUpdateRequest(int x, int y, int w, int h, bool incremental)
{
    rfbFramebufferUpdateRequestMsg fur {};
    fur.type = rfbFramebufferUpdateRequest;
    fur.incremental = incremental ? 1 : 0;
    fur.x = Swap16IfLE(static_cast<uint16_t>(x));
    fur.y = Swap16IfLE(static_cast<uint16_t>(y));
    fur.w = Swap16IfLE(static_cast<uint16_t>(w));
    fur.h = Swap16IfLE(static_cast<uint16_t>(h));
    return writeMessage(fur);
}

bool SendIncrementalFramebufferUpdateRequest()
{
    return SendFramebufferUpdateRequest(0, 0, si.framebufferWidth, si.framebufferHeight, true);
}

bool SendPointerEvent(int x, int y, int buttonMask)
{
    rfbPointerEventMsg pe {};
    pe.type = rfbPointerEvent;
    pe.buttonMask = static_cast<uint8_t>(buttonMask);
    pe.x = Swap16IfLE(static_cast<uint16_t>(x < 0 ? 0 : x));
    pe.y = Swap16IfLE(static_cast<uint16_t>(y < 0 ? 0 : y));
    return writeMessage(pe);
}

bool SendKeyEvent(uint32_t key, bool down)
{
    rfbKeyEventMsg ke {};
    ke.type = rfbKeyEvent;
    ke.down = down ? 1 : 0;
    ke.key = Swap32IfLE(key);
    return writeMessage(ke);
}
