// The key and pointer events in the bytes an RFB client sent, for tests that check what a
// viewer sends. Header-only.
#pragma once

#include "rfbproto.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace apptest {

// One KeyEvent or PointerEvent as the server received it.
struct InputEvent {
    bool bKey = false;
    uint32_t keyOrMask = 0; // keysym, or the pointer's button mask
    bool bDown = false;
    int x = 0, y = 0;
    bool operator==(const InputEvent&) const = default;
};

inline InputEvent keyEvent(uint32_t keysym, bool bDown)
{
    return { true, keysym, bDown, 0, 0 };
}
inline InputEvent pointerEvent(int x, int y, uint32_t mask)
{
    return { false, mask, false, x, y };
}

inline void PrintTo(const InputEvent& e, std::ostream* os)
{
    if (e.bKey)
        *os << "key(0x" << std::hex << e.keyOrMask << std::dec << (e.bDown ? " down)" : " up)");
    else
        *os << "pointer(" << e.x << ", " << e.y << ", mask " << e.keyOrMask << ")";
}

// The key and pointer events in what a viewer sent after its set-up (version and ClientInit);
// other client messages are skipped (update requests counted into pUpdateRequests), a partly
// received message ends the list.
inline std::vector<InputEvent> decodeInputEvents(
    const std::string& bytes, size_t* pUpdateRequests = nullptr)
{
    auto u8 = [&](size_t at) { return uint8_t(bytes[at]); };
    auto u16 = [&](size_t at) { return int(u8(at) << 8 | u8(at + 1)); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2)); };
    std::vector<InputEvent> events;
    size_t at = 13;
    while (at < bytes.size()) {
        size_t length = 0;
        switch (u8(at)) {
        case rfbSetPixelFormat:
            length = 20;
            break;
        case rfbSetEncodings:
            length = at + 4 <= bytes.size() ? 4 + 4 * size_t(u16(at + 2)) : SIZE_MAX;
            break;
        case rfbFramebufferUpdateRequest:
            length = 10;
            break;
        case rfbKeyEvent:
            length = 8;
            break;
        case rfbPointerEvent:
            length = 6;
            break;
        default:
            ADD_FAILURE() << "unknown client message type " << int(u8(at));
            return events;
        }
        if (length == SIZE_MAX || at + length > bytes.size())
            break;
        if (u8(at) == rfbKeyEvent)
            events.push_back(keyEvent(u32(at + 4), u8(at + 1) != 0));
        else if (u8(at) == rfbPointerEvent)
            events.push_back(pointerEvent(u16(at + 2), u16(at + 4), u8(at + 1)));
        else if (u8(at) == rfbFramebufferUpdateRequest && pUpdateRequests)
            ++*pUpdateRequests;
        at += length;
    }
    return events;
}

} // namespace apptest
