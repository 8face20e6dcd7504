// Where the main window sends the remote desktop's key and pointer events: the connection
// controller, which puts them in the session's outbox. Framework thread.
#pragma once

#include <cstdint>

class RemoteInput {
public:
    virtual ~RemoteInput() = default;
    virtual void sendKeyEvent(uint32_t key, bool down) = 0;
    virtual void sendPointerEvent(int x, int y, int buttonMask) = 0;
};
