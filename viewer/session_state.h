// Everything about one connection, owned by its RfbSession: the options and the target, the
// stream and the outbox, the server's initialisation, the framebuffer drawn into and every
// decoder's state. The protocol's functions take it as their first argument.
//
// Threads: written by the session's thread; the stream's writes, the outbox and the stop flag
// are shared with other threads as their own contracts say; the framebuffer size that other
// threads read is mirrored in an atomic.
#pragma once

#include "fbgl.h"
#include "jpeg_quality.h"
#include "outbox.h"
#include "reporter.h"
#include "rfbproto.h"
#include "session.h"
#include "stream.h"
#include "tight.h"
#include "zrle.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TlsSession;

struct SessionState {
    SessionState(SessionConfig config, ConnectTarget connectTarget, SessionDelegate& owner);
    ~SessionState();

    // The options keep their names as the fields of options; the target's as target's.
    const SessionConfig options;
    const ConnectTarget target;
    SessionDelegate& delegate;
    const Reporter report;

    Stream stream;
    Outbox outbox;
    int rfbsock = -1; // the connected socket, -1 when there is none
    std::unique_ptr<TlsSession> secured; // the TLS layer under the stream, while there is one
    std::string connectedHost; // where ConnectToRFBServer connected last
    int connectedPort = 0;

    rfbServerInitMsg si {}; // the server's initialisation record, in host order
    std::string desktopName;
    int rfbMinorVersion = 3; // the minor protocol version the set-up agreed on: 3, 7 or 8
    rfbPixelFormat myFormat {}; // the pixel format asked for, in host order
    bool encryptionPinned = false; // the server gave an encrypted session before

    std::atomic<bool> stopFlag { false }; // stop() was called
    Framebuffer global_framebuffer; // where the decoders draw
    uint8_t lastServerMessageType = 0; // the type byte of the message read last
    // True while the request for the next update has gone out already, during the update
    // before it. At most one request is ahead.
    bool requestedAhead = false;
    // Set by the update loop: the next request goes out once an update's header has been read.
    bool requestAtUpdateHeader = false;
    std::vector<DrawnRect> drawn; // what the current update drew
    // When the update being read began (its header read) and the bytes read before it: its
    // throughput counts from there, so the server's time to prepare it does not.
    struct UpdateStart {
        std::chrono::steady_clock::time_point time;
        uint64_t bytesRead = 0;
    } updateStart;
    // The JPEG quality offered with Tight, set up for each run's update loop.
    JpegQuality jpegQuality;
    ZrleDecoder zrle;
    TightDecoder tight;
    CursorShape cursorShape;
    alignas(Pixel) char buffer[rfbBufferSize]; // the decoders' scratch area

    SessionStop stop() const { return SessionStop(stopFlag); }
    bool stopRequested() const { return stop().requested(); }
    // The server in messages: as the user gave it, else "The VNC server".
    std::string messageName() const;
    // The server a question names: as the user gave it, else the host.
    std::string askedName() const;
    // The framebuffer's size for other threads, and its update after si changed.
    void publishSize();
    std::atomic<uint32_t> publishedSize { 0 }; // width << 16 | height
};
