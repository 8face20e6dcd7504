#include "ServerSelection.h"

#include "TrevaloWindow.h"
#include "VncPrefs.h"
#include "args.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kNormalBitmapPath
    = "/usr/local/cascade/graphics/common/spinner-wide-normal.png";
constexpr const char* kHighlightBitmapPath
    = "/usr/local/cascade/graphics/common/spinner-wide-highlight.png";
constexpr uint32_t kBitmapMemoryType = 2;

constexpr CascadeColor kPanelColor(0, 0, 128, 160);
constexpr CascadeColor colorYellow(253, 253, 0, 255);
constexpr CascadeColor kNoServersColor(255, 255, 255, 255);

// The picked server's text; pszServer points here, and the password lookup reads it when the
// connection is set up, so it outlives the selection.
char aszServer[256];

CascadeBitmap* loadBitmap(const char* path)
{
    CascadeFile file;
    file.SetName(path);
    file.Open("r");
    auto* bitmap = new CascadeBitmap;
    bitmap->CreateFromFile(file, kBitmapMemoryType);
    return bitmap;
}

CascadeDims screenDims()
{
    return CascadeScreen().GetScreenDims();
}

} // namespace

ServerSelection::ServerSelection(CascadeWindow* pMainWindow, TrevaloWindow* pWindowVnc)
    : pwinMain(pMainWindow)
    , pWindowVnc(pWindowVnc)
{
    const VncPrefs prefs;
    ciServers = prefs.getServerCount();
    astrServerNames = std::make_unique<CascadeString[]>(size_t(ciServers));
    for (int i = 0; i < ciServers; ++i) {
        astrServerNames[i] = prefs.getServer(i);
        std::printf("server #%d=%s\n", i, astrServerNames[i].GetCString());
    }
}

ServerSelection::~ServerSelection() = default;

void ServerSelection::Setup()
{
    const CascadeDims screen = screenDims();
    SetRectAbsolute(CascadeRect(int32_t(screen.w / 2) - 214, int32_t(screen.h * 0.85), 429, 63));
    SetBitmapNormal(loadBitmap(kNormalBitmapPath));
    SetBitmapHighlight(loadBitmap(kHighlightBitmapPath));
    SetupCurrentOption();
}

void ServerSelection::SetupCurrentOption()
{
    if (uiOptionNumber != 0)
        return;
    acOptionName = "Select a Server";
    SetTextOptions(astrServerNames.get(), uint32_t(ciServers));
    SetCurrentChoiceIndex(0);
}

bool ServerSelection::HandleSelectEvent()
{
    if (uiOptionNumber != 0 || ciServers == 0)
        return false;
    const uint32_t idx = GetCurrentChoiceIndex();
    std::printf("Current index/server: %u\n", idx);
    const CascadeString& name = astrServerNames[idx];
    if (name.GetLength() >= sizeof aszServer) {
        std::fprintf(stderr, "Server name too long (more than %zu characters): %s\n",
            sizeof aszServer - 1, name.GetCString());
        return false;
    }
    std::memcpy(aszServer, name.GetCString(), name.GetLength() + 1);

    // Items that do not match keep their values: "pc" alone leaves the port as it was.
    std::sscanf(aszServer, "%255[^:]:%d", hostname, &port);
    pszServer = aszServer;
    if (port < 100)
        port += 5900;
    std::printf("Selected host name=%s port=%d\n", hostname, port);
    return true;
}

void ServerSelection::showServer(const CascadeString& name)
{
    for (int i = 0; i < ciServers; ++i) {
        if (astrServerNames[i] == name)
            SetCurrentChoiceIndex(uint32_t(i));
    }
}

bool ServerSelection::OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd)
{
    if (nKey == kRemoteUp) {
        uiOptionNumber = (uiOptionNumber + 1) % uint32_t(iOptionsCount);
        SetupCurrentOption();
        RedrawScreen();
    } else if (nKey == kRemoteDown) {
        uiOptionNumber = uiOptionNumber == 0 ? uint32_t(iOptionsCount - 1) : uiOptionNumber - 1;
        SetupCurrentOption();
        RedrawScreen();
    }
    return CascadeSpinnerWidget::OnNavKey(nKey, pProposedNewFocusWnd);
}

void ServerSelection::close()
{
    ClearFocus(true);
    Vanish();
    pwinMain->SetFocus(true);
    RedrawScreen();
}

bool ServerSelection::OnKeyDown(unsigned long nKey)
{
    switch (nKey) {
    case kRemoteSelect:
        close();
        if (HandleSelectEvent())
            pWindowVnc->connectToTarget();
        else
            pWindowVnc->pickerClosed();
        return true;
    case kRemoteKeyboard:
        close();
        pWindowVnc->pickerClosed();
        return true;
    case kRemoteExit:
        pWindowVnc->OnKeyDown(nKey);
        return true;
    default:
        return false;
    }
}

void ServerSelection::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeDims screen = screenDims();
    CascadeFont font;
    font.SetAttributes(CascadeFont::Attributes("system", kNormal, 40));
    const int32_t titleY = int32_t(screen.h * 0.75);
    bitmap.FillRect(CascadeRect(int32_t((screen.w - 700) / 2), titleY - 10, 700, 135), kPanelColor);
    const uint32_t titleWidth = font.GetTextExtent(acOptionName).w;
    bitmap.DrawTextAt(CascadePoint(int32_t(screen.w / 2 - titleWidth / 2), titleY), acOptionName,
        font, colorYellow, kTextTopLeft);

    CascadeSpinnerWidget::OnPaint(bitmap);
    if (ciServers == 0) {
        const bool bUnreadable = !CascadeSettings::ReadProblem().empty();
        bitmap.DrawTextInRect(CascadeFont(), GetRectAbsolute(),
            bUnreadable ? "Settings cannot be read" : "No stored servers", kNoServersColor,
            kTextCenterVertically | kTextCenterHorizontally);
    }
}

void ServerSelection::OnMaterialize()
{
    SetFocus(true);
}
