// The remote control's key codes, as the framework delivers them to OnKeyDown, OnKeyUp and
// OnNavKey. The four direction codes reach windows through OnNavKey only.
#pragma once

constexpr unsigned long kRemoteSelect = 0x1000B;
constexpr unsigned long kRemoteUp = 0x1000C;
constexpr unsigned long kRemoteDown = 0x1000D;
constexpr unsigned long kRemoteLeft = 0x1000E;
constexpr unsigned long kRemoteRight = 0x1000F;
constexpr unsigned long kRemoteClose = 0x10018;
constexpr unsigned long kRemoteKeymap = 0x1001B;
constexpr unsigned long kRemoteBack = 0x1001C;
constexpr unsigned long kRemotePageUp = 0x1001D;
constexpr unsigned long kRemotePageDown = 0x1001E;
constexpr unsigned long kRemoteMiddleButton = 0x1001F;
constexpr unsigned long kRemoteKeyboard = 0x10020;
constexpr unsigned long kRemoteRightButton = 0x10021;
constexpr unsigned long kRemoteExit = 0x10022;

// True for kRemoteUp, kRemoteDown, kRemoteLeft and kRemoteRight.
constexpr bool IsRemoteDirectionKey(unsigned long key)
{
    return key >= kRemoteUp && key <= kRemoteRight;
}
