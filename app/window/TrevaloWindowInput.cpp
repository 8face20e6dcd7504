// The main window's remote input: remote keys through the current keymap to RFB key presses,
// accelerated pointer steps and clicks; the on-screen keyboard's show, hide and typed text.
#include "KeyboardWindow.h"
#include "TrevaloWindow.h"
#include "UiLayout.h"
#include "output_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr CascadePoint kKeyboardShownAt(750, 24);
constexpr CascadePoint kKeyboardHiddenAt(2000, 1000); // off the screen

// The session menu's choices, in the order shown.
enum MenuChoice : size_t { kOtherServer, kKeyboard, kKeymap, kDisconnect };

struct NamedKey {
    const char* text;
    uint32_t keysym;
};
// The keyboard's big keys that type a key of their own, not their first letter.
constexpr NamedKey kNamedKeys[] = {
    { "Back", 0xFF08 }, // BackSpace
    { "Enter", 0xFF0D }, // Return
    { "Tab", 0xFF09 },
    { "Esc", 0xFF1B },
};

bool isText(const CascadeString& str, const char* text)
{
    return str.Compare(text, true, false, UINT32_MAX) == 0;
}

// The keysym of a typed text: a named key's own, else the first character's (0 for none).
uint32_t keysymOf(const CascadeString& str)
{
    for (const NamedKey& key : kNamedKeys) {
        if (isText(str, key.text))
            return key.keysym;
    }
    return str.IsEmpty() ? 0 : uint8_t(str[0]);
}

// The keyboard's place: its usual one (scaled with the output) while the pointer is in the left
// half of the screen, the same place mirrored into the left half while the pointer is in the
// right one, so that it never covers what is being typed into; always inside the safe area.
CascadePoint keyboardShownAt(const CascadeDims& keyboard, int32_t pointerX)
{
    const UiLayout ui;
    const int32_t screenWidth = int32_t(CascadeScreen().GetScreenDims().w);
    int32_t x = ui.px(kKeyboardShownAt.x);
    if (pointerX > screenWidth / 2)
        x = screenWidth - x - int32_t(keyboard.w);
    const CascadeRect placed
        = ui.inside(CascadeRect(x, ui.px(kKeyboardShownAt.y), keyboard.w, keyboard.h));
    return CascadePoint(placed.x, placed.y);
}

// A move past the low edge has wrapped to a huge unsigned value, so it lands on 0.
uint32_t clampToEdge(uint32_t position, int delta, uint32_t size)
{
    if (position < size)
        return position;
    return delta < 0 ? 0 : size - 1;
}

} // namespace

bool TrevaloWindow::OnKeyDown(unsigned long u32Key)
{
    // While typing on the keyboard, Back erases and Close hides it: the keymap's actions for
    // them ("Web" has Alt+F4 for Close) would hit the application being typed into.
    if (bKeyboardVisible && (u32Key == kRemoteBack || u32Key == kRemoteClose)) {
        OnNewText(u32Key == kRemoteBack ? "Back" : "Done");
        return true;
    }
    switch (u32Key) {
    case kRemoteSelect:
    case kRemoteClose:
    case kRemoteBack:
    case kRemotePageUp:
    case kRemotePageDown:
    case kRemoteMiddleButton:
    case kRemoteRightButton:
        handleRemoteButton(u32Key);
        break;
    case kRemoteKeymap:
        nextKeymap();
        showKeymapCue();
        break;
    case kRemoteKeyboard:
        if (bKeyboardVisible)
            hideKeyboard();
        else
            showKeyboard();
        break;
    case kRemoteMenu:
        if (m_bDesktopShown)
            openMenu();
        break;
    default:
        break;
    }
    return true;
}

void TrevaloWindow::openMenu()
{
    if (bKeyboardVisible)
        hideKeyboard();
    m_menu.Open("Menu", { "Other server", "Keyboard", "Keymap", "Disconnect" },
        [this](std::optional<size_t> choice) { takeMenuChoice(choice); });
}

void TrevaloWindow::takeMenuChoice(std::optional<size_t> choice)
{
    SetFocus(true);
    if (!choice)
        return;
    switch (*choice) {
    case kOtherServer:
    case kDisconnect:
        if (m_onLeave)
            m_onLeave(*choice == kOtherServer);
        break;
    case kKeyboard:
        showKeyboard();
        break;
    case kKeymap:
        nextKeymap();
        showKeymapCue();
        break;
    default:
        break;
    }
}

void TrevaloWindow::closeOverlays()
{
    if (m_menu.IsShown()) {
        m_menu.Close();
        SetFocus(true);
    }
    if (bKeyboardVisible)
        hideKeyboard();
}

bool TrevaloWindow::OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd)
{
    if (bKeyboardVisible) {
        CascadeWindow* pFocus = GetFocus();
        if (!m_pKeyboard->IsParentOf(pFocus))
            return true;
        if (m_pKeyboard->IsParentOf(pProposedNewFocusWnd))
            return false;
        // The focus never leaves the keyboard while it is shown.
        pProposedNewFocusWnd = pFocus;
        return true;
    }
    if (IsRemoteDirectionKey(nKey))
        handleRemoteButton(nKey);
    return true;
}

void TrevaloWindow::OnNewText(CascadeString str)
{
    if (isText(str, "Done")) {
        hideKeyboard();
        return;
    }
    sendKeyPress(keysymOf(str));
}

void keyHandler(const CascadeString& str, void* pData)
{
    static_cast<TrevaloWindow*>(pData)->OnNewText(str);
}

void TrevaloWindow::showKeyboard()
{
    const CascadeDims dims = m_pKeyboard->GetDims();
    const CascadePoint at = keyboardShownAt(dims, pointerOnScreenX());
    m_pKeyboard->SetRectRelative(CascadeRect(at.x, at.y, dims.w, dims.h));
    if (!bKeyboardInitialized) {
        m_pKeyboard->Create();
        bKeyboardInitialized = true;
    }
    m_pKeyboard->Activate();
    Redraw();
    bKeyboardVisible = true;
    m_localPointer.SetHidden(true);
}

int32_t TrevaloWindow::pointerOnScreenX() const
{
    if (m_desktop.w == 0)
        return int32_t(m_scalerOutputRect.x);
    return m_scalerOutputRect.x + int32_t(uint64_t(u32MouseX) * m_scalerOutputRect.w / m_desktop.w);
}

void TrevaloWindow::hideKeyboard()
{
    printOutput("Keyboard being hidden...");
    const CascadeDims dims = m_pKeyboard->GetDims();
    m_pKeyboard->SetRectRelative(
        CascadeRect(kKeyboardHiddenAt.x, kKeyboardHiddenAt.y, dims.w, dims.h));
    Redraw();
    SetFocus(true);
    bKeyboardVisible = false;
    m_localPointer.SetHidden(false);
}

void TrevaloWindow::handleRemoteButton(unsigned long button)
{
    const auto entry = pmapRemoteActions->find(uint32_t(button));
    if (entry == pmapRemoteActions->end())
        return;
    const Action& action = entry->second;
    if (action.key != 0)
        sendKey(action.key, action.keyModifier);
    else if (action.mouseButton != 0)
        sendMouseButtonClick(action.mouseButton);
    else
        moveMouse(action.mouseX, action.mouseY);
}

void TrevaloWindow::sendKeyPress(uint32_t key)
{
    m_pInput->sendKeyEvent(key, true);
    m_pInput->sendKeyEvent(key, false);
}

void TrevaloWindow::sendPointer(int buttonMask)
{
    m_pInput->sendPointerEvent(int(u32MouseX), int(u32MouseY), buttonMask);
}

void TrevaloWindow::sendKey(unsigned long key, unsigned long keyModifier)
{
    if (keyModifier != 0)
        m_pInput->sendKeyEvent(uint32_t(keyModifier), true);
    sendKeyPress(uint32_t(key));
    if (keyModifier != 0)
        m_pInput->sendKeyEvent(uint32_t(keyModifier), false);
}

void TrevaloWindow::sendMouseButtonClick(int mouseButton)
{
    sendPointer(1 << (mouseButton - 1));
    sendPointer(0);
}

void TrevaloWindow::moveMouse(int iXDelta, int iYDelta)
{
    const timeval timeNow = m_timeSource();
    // In 64 bits: 32-bit milliseconds overflow after 24.9 days without a move.
    const int64_t lTimeDelta = std::abs(int64_t(timeNow.tv_sec - timeLastMouseMove.tv_sec) * 1000
        + int64_t(timeNow.tv_usec - timeLastMouseMove.tv_usec) / 1000);
    // Repeats faster than the threshold speed the pointer up; a pause starts it again at 1.
    if (lTimeDelta < int64_t(u32RepeatThreshold)) {
        u32MouseVelocity += 2;
        if (u32MouseVelocity > u32MouseVelocityMax)
            u32MouseVelocity = u32MouseVelocityMax;
    } else {
        u32MouseVelocity = 1;
    }
    printOutput("timeNow=%d/%d, timeLast=%d/%d, timeDelta=%ld, velocity=%d\n", int(timeNow.tv_sec),
        int(timeNow.tv_usec), int(timeLastMouseMove.tv_sec), int(timeLastMouseMove.tv_usec),
        long(lTimeDelta), int(u32MouseVelocity));
    timeLastMouseMove = m_timeSource();

    u32MouseY += uint32_t(iYDelta) * u32MouseVelocity;
    u32MouseX += uint32_t(iXDelta) * u32MouseVelocity;
    u32MouseX = clampToEdge(u32MouseX, iXDelta, m_desktop.w);
    u32MouseY = clampToEdge(u32MouseY, iYDelta, m_desktop.h);
    m_localPointer.MoveTo(u32MouseX, u32MouseY);
    sendPointer(0);
}
