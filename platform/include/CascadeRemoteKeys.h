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
constexpr unsigned long kRemoteMenu = 0x10023;
// The number keys: kRemoteDigit0 + n for the digit n.
constexpr unsigned long kRemoteDigit0 = 0x10030;
constexpr unsigned long kRemoteDigit9 = kRemoteDigit0 + 9;

// True for kRemoteUp, kRemoteDown, kRemoteLeft and kRemoteRight.
constexpr bool IsRemoteDirectionKey(unsigned long key)
{
    return key >= kRemoteUp && key <= kRemoteRight;
}

// The digit a number key types ('0' to '9'), or 0 for any other key.
constexpr char RemoteDigit(unsigned long key)
{
    return key >= kRemoteDigit0 && key <= kRemoteDigit9 ? char('0' + (key - kRemoteDigit0)) : 0;
}
