// RFB wire records and the RFB client operations of a session: connection set-up, client
// messages and server messages. Records are laid out exactly as on the wire; multi-byte fields
// are big-endian there and converted with Swap16IfLE / Swap32IfLE on the way in and out.
#pragma once

#include "reporter.h"
#include "session.h"
#include "setup_result.h"

#include <cstdint>
#include <memory>
#include <string>

struct SessionState;
class Stream;

// ---- Wire records ---------------------------------------------------------------------------

struct rfbPixelFormat {
    uint8_t bitsPerPixel;
    uint8_t depth;
    uint8_t bigEndian;
    uint8_t trueColour;
    uint16_t redMax;
    uint16_t greenMax;
    uint16_t blueMax;
    uint8_t redShift;
    uint8_t greenShift;
    uint8_t blueShift;
    uint8_t pad1;
    uint16_t pad2;
};
static_assert(sizeof(rfbPixelFormat) == 16);

constexpr int rfbProtocolVersionLength = 12;
using rfbProtocolVersionMsg = char[rfbProtocolVersionLength + 1];

// Security types (a single u32 in 3.3; a counted list of u8 in 3.7 and 3.8).
constexpr uint32_t rfbConnFailed = 0;
constexpr uint32_t rfbNoAuth = 1;
constexpr uint32_t rfbVncAuth = 2;
constexpr uint32_t rfbVeNCrypt = 19;

// VNC Authentication results.
constexpr uint32_t rfbVncAuthOK = 0;
constexpr uint32_t rfbVncAuthFailed = 1;
constexpr uint32_t rfbVncAuthTooMany = 2;
constexpr int rfbChallengeLength = 16;

struct rfbClientInitMsg {
    uint8_t shared;
};

struct rfbServerInitMsg {
    uint16_t framebufferWidth;
    uint16_t framebufferHeight;
    rfbPixelFormat format;
    uint32_t nameLength;
};
static_assert(sizeof(rfbServerInitMsg) == 24);

// Client to server message types.
constexpr uint8_t rfbSetPixelFormat = 0;
constexpr uint8_t rfbSetEncodings = 2;
constexpr uint8_t rfbFramebufferUpdateRequest = 3;
constexpr uint8_t rfbKeyEvent = 4;
constexpr uint8_t rfbPointerEvent = 5;

struct rfbSetPixelFormatMsg {
    uint8_t type;
    uint8_t pad1;
    uint16_t pad2;
    rfbPixelFormat format;
};
static_assert(sizeof(rfbSetPixelFormatMsg) == 20);

struct rfbSetEncodingsMsg {
    uint8_t type;
    uint8_t pad;
    uint16_t nEncodings;
};
static_assert(sizeof(rfbSetEncodingsMsg) == 4);

struct rfbFramebufferUpdateRequestMsg {
    uint8_t type;
    uint8_t incremental;
    uint16_t x;
    uint16_t y;
    uint16_t w;
    uint16_t h;
};
static_assert(sizeof(rfbFramebufferUpdateRequestMsg) == 10);

struct rfbKeyEventMsg {
    uint8_t type;
    uint8_t down;
    uint16_t pad;
    uint32_t key;
};
static_assert(sizeof(rfbKeyEventMsg) == 8);

struct rfbPointerEventMsg {
    uint8_t type;
    uint8_t buttonMask;
    uint16_t x;
    uint16_t y;
};
static_assert(sizeof(rfbPointerEventMsg) == 6);

// Server to client message types.
constexpr uint8_t rfbFramebufferUpdate = 0;
constexpr uint8_t rfbSetColourMapEntries = 1;
constexpr uint8_t rfbBell = 2;
constexpr uint8_t rfbServerCutText = 3;

struct rfbFramebufferUpdateMsg {
    uint8_t type;
    uint8_t pad;
    uint16_t nRects;
};
static_assert(sizeof(rfbFramebufferUpdateMsg) == 4);

struct rfbRectangle {
    uint16_t x;
    uint16_t y;
    uint16_t w;
    uint16_t h;
};
static_assert(sizeof(rfbRectangle) == 8);

struct rfbFramebufferUpdateRectHeader {
    rfbRectangle r;
    uint32_t encoding;
};
static_assert(sizeof(rfbFramebufferUpdateRectHeader) == 12);

// Rectangle encodings.
constexpr uint32_t rfbEncodingRaw = 0;
constexpr uint32_t rfbEncodingCopyRect = 1;
constexpr uint32_t rfbEncodingRRE = 2;
constexpr uint32_t rfbEncodingCoRRE = 4;
constexpr uint32_t rfbEncodingHextile = 5;
constexpr uint32_t rfbEncodingTight = 7;
constexpr uint32_t rfbEncodingZRLE = 16;
constexpr uint32_t rfbEncodingSharedMemory = 109;
// Pseudo-encodings: offered after the encodings, outside their limit of rfbMaxEncodings.
constexpr uint32_t rfbEncodingNewFBSize = 0xFFFFFF21; // -223, DesktopSize
constexpr uint32_t rfbEncodingRichCursor = 0xFFFFFF11; // -239, Cursor
constexpr uint32_t rfbEncodingLastRect = 0xFFFFFF20; // -224: no more rectangles in this update
constexpr uint32_t rfbEncodingCompressLevel0 = 0xFFFFFF00; // -256 to -247: levels 0 to 9
constexpr uint32_t rfbEncodingQualityLevel0 = 0xFFFFFFE0; // -32 to -23: JPEG qualities 0 to 9
constexpr int rfbMaxPseudoEncodings = 5;

struct rfbCopyRect {
    uint16_t srcX;
    uint16_t srcY;
};
static_assert(sizeof(rfbCopyRect) == 4);

struct rfbRREHeader {
    uint32_t nSubrects;
};

struct rfbCoRRERectangle {
    uint8_t x;
    uint8_t y;
    uint8_t w;
    uint8_t h;
};

// Hextile sub-encoding bits.
constexpr uint8_t rfbHextileRaw = 1;
constexpr uint8_t rfbHextileBackgroundSpecified = 2;
constexpr uint8_t rfbHextileForegroundSpecified = 4;
constexpr uint8_t rfbHextileAnySubrects = 8;
constexpr uint8_t rfbHextileSubrectsColoured = 16;

struct rfbSetColourMapEntriesMsg {
    uint8_t type;
    uint8_t redIndex;
    uint16_t firstColour;
    uint16_t nColours;
};
static_assert(sizeof(rfbSetColourMapEntriesMsg) == 6);

struct rfbBellMsg {
    uint8_t type;
};

struct rfbServerCutTextMsg {
    uint8_t type;
    uint8_t pad1;
    uint16_t pad2;
    uint32_t length;
};
static_assert(sizeof(rfbServerCutTextMsg) == 8);

// ---- Byte order -----------------------------------------------------------------------------

// Byte-order probe: its first byte in memory is non-zero on a little-endian host.
extern const int endianTest;

inline bool hostIsLittleEndian()
{
    return *reinterpret_cast<const char*>(&endianTest) != 0;
}

inline uint16_t Swap16IfLE(uint16_t v)
{
    return hostIsLittleEndian() ? static_cast<uint16_t>((v << 8) | (v >> 8)) : v;
}

inline uint32_t Swap32IfLE(uint32_t v)
{
    return hostIsLittleEndian() ? __builtin_bswap32(v) : v;
}

// Scratch area for bulk reads of the decoders; one per session.
constexpr int rfbBufferSize = 307200;

// ---- Connection set-up (the session's thread) -----------------------------------------------

// Resolves the host and connects; sets rfbsock.
SetupResult ConnectToRFBServer(SessionState& s, const char* host, int port);
// Version exchange, security, ClientInit and ServerInit, then the socket options of a session.
SetupResult InitialiseRFBConnection(SessionState& s);
// The VNC Authentication exchange after security type 2. oldScheme: the server announced a
// version below 3.3, so the exchange cannot work.
SetupResult AuthenticateVNC(SessionState& s, bool oldScheme);
// The 3.7 and 3.8 security handshake: the server's list of types, our choice, its exchange and
// the result. *noTypeSpoken turns true when the list held none we speak (with security=tls,
// none encrypted).
SetupResult NegotiateSecurityTypes(SessionState& s, bool* noTypeSpoken);
// The refusal of a server pinned to encryption that offers none now, after offers (the types
// it lists; empty when it speaks only RFB 3.3).
SetupResult noLongerEncrypted(const SessionState& s, const std::string& offers);
// The VeNCrypt exchange after security type 19: sub-type, TLS handshake (and the certificate's
// trust), then the inner authentication and the result, inside TLS. From then on the session's
// transfers go through TLS until EndSecuredSession.
SetupResult AuthenticateVeNCrypt(SessionState& s);
// Drops the TLS layer, if any: transfers go to the socket again.
void EndSecuredSession(SessionState& s);
// After a failed SecurityResult: in 3.8 the server's reason follows, and is reported; it is
// returned too (empty when none came).
std::string ReportSecurityFailureReason(SessionState& s);
// The server's reason after a failure in place of the security types: reported, and given as
// the attempt's refusal.
SetupResult ReportConnectionFailed(SessionState& s);
// Reads a u32 from the stream into *value, in host order; false when the read failed.
bool ReadU32(Stream& stream, uint32_t* value);
// Reads a u32 length and that many bytes of text (at most 1 MiB, else reported as too long,
// naming what); null when that failed.
std::unique_ptr<char[]> ReadServerString(SessionState& s, const char* what);
void PrintPixelFormat(const Reporter& report, const rfbPixelFormat* format);

// ---- Client messages (each written whole) ---------------------------------------------------

// Whether the encoding list offers Tight (the tight setting) to a server on this machine or not.
bool OffersTight(const SessionConfig& options, bool sameMachine);
// The session's thread: written at once, after whatever waits in the outbox. The encoding list
// offers the JPEG quality that the session's jpegQuality gives.
bool SetFormatAndEncodings(SessionState& s);
// The encoding list again, alone: the JPEG quality to offer has changed.
bool SendEncodings(SessionState& s);
bool SendFramebufferUpdateRequest(SessionState& s, int x, int y, int w, int h, bool incremental);
bool SendIncrementalFramebufferUpdateRequest(SessionState& s);
// Any thread: put in the outbox.
void SendPointerEvent(SessionState& s, int x, int y, int buttonMask);
void SendKeyEvent(SessionState& s, uint32_t key, bool down);

// ---- Server messages (the session's thread) -------------------------------------------------

// Reads and handles exactly one server message. False when a read failed or the message could
// not be handled; the stream is then out of step and the caller ends the session. The type
// byte is kept in lastServerMessageType.
bool HandleRFBServerMessage(SessionState& s);
