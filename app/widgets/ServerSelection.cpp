#include "ServerSelection.h"

#include "CascadePrintable.h"
#include "ServerStore.h"
#include "VncPrefs.h"
#include "output_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kNormalBitmapPath
    = "/usr/local/cascade/graphics/common/spinner-wide-normal.png";
constexpr const char* kHighlightBitmapPath
    = "/usr/local/cascade/graphics/common/spinner-wide-highlight.png";
constexpr uint32_t kBitmapMemoryType = 2;

constexpr CascadeColor kPanelColor(0, 0, 128, 160);
constexpr CascadeColor colorYellow(253, 253, 0, 255);
constexpr CascadeColor kHintColor(255, 255, 255, 255);

constexpr const char* kAddEntry = "Add a server…";
// The longest name picked or added: a host name of the most characters a host takes.
constexpr size_t kAddedNameMaxChars = 255;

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

constexpr uint32_t kPanelWidth = 700;
constexpr uint32_t kPanelHeight = 135;
constexpr uint32_t kPanelMarginBelowChoices = 10;
constexpr int32_t kRemovalHintBelowTitle = 48;

// The panel under the title and the choices: its usual height, or taller where the choice box
// would reach below it (on 1280 x 720 it would by 10 pixels).
CascadeRect panelRect(const CascadeDims& screen, int32_t titleY, const CascadeRect& choices)
{
    const int32_t top = titleY - 10;
    const int32_t bottom = std::max(
        top + int32_t(kPanelHeight), int32_t(choices.Bottom()) + int32_t(kPanelMarginBelowChoices));
    return CascadeRect(
        int32_t((screen.w - kPanelWidth) / 2), top, kPanelWidth, uint32_t(bottom - top));
}

} // namespace

ServerSelection::ServerSelection(Events events)
    : m_events(std::move(events))
    , m_addDialog(false, false, kAddedNameMaxChars)
{
    loadServers();
}

void ServerSelection::loadServers()
{
    const VncPrefs prefs;
    ciServers = prefs.getServerCount();
    astrServerNames = std::make_unique<CascadeString[]>(size_t(ciServers) + 1);
    for (int i = 0; i < ciServers; ++i) {
        astrServerNames[i] = prefs.getServer(i);
        printOutput("server #%d=%s\n", i, CascadePrintable(astrServerNames[i].str()).c_str());
    }
    astrServerNames[ciServers] = kAddEntry;
    m_bUnreadable = !VncPrefs::storeProblem().empty();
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

CascadeString ServerSelection::listTitle() const
{
    if (ciServers != 0)
        return "Select a Server";
    return m_bUnreadable ? "Settings cannot be read" : "No stored servers";
}

void ServerSelection::SetupCurrentOption()
{
    if (uiOptionNumber != 0)
        return;
    acOptionName = listTitle();
    SetTextOptions(astrServerNames.get(), uint32_t(ciServers) + 1);
    SetCurrentChoiceIndex(0);
}

bool ServerSelection::HandleSelectEvent(ConnectTarget& target)
{
    const uint32_t idx = GetCurrentChoiceIndex();
    if (uiOptionNumber != 0 || idx >= uint32_t(ciServers))
        return false;
    printOutput("Current index/server: %u\n", idx);
    const CascadeString& name = astrServerNames[idx];
    if (name.GetLength() > kAddedNameMaxChars) {
        printError("Server name too long (more than %zu characters): %s\n", kAddedNameMaxChars,
            CascadePrintable(name.str()).c_str());
        return false;
    }
    std::string problem;
    if (!targetForServerName(name.str(), target, problem)) {
        printError("Stored server %s: %s\n", CascadePrintable(name.str()).c_str(),
            CascadePrintable(problem).c_str());
        return false;
    }
    printOutput(
        "Selected host name=%s port=%d\n", CascadePrintable(target.hostname).c_str(), target.port);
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
    // The question stays with the server it names.
    if (!m_removing.IsEmpty())
        return true;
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
    RedrawScreen();
}

void ServerSelection::connectToShown()
{
    close();
    ConnectTarget target;
    if (HandleSelectEvent(target))
        m_events.serverChosen(target);
    else
        m_events.closedWithoutServer();
}

void ServerSelection::openAddDialog()
{
    m_addDialog.Open(
        "Add a server", "Type host:display, then Done; Back cancels",
        [this](const std::string& line, bool) { addServer(line); },
        [this] {
            m_addDialog.Close();
            SetFocus(true);
        });
}

void ServerSelection::addServer(const std::string& shown)
{
    ServerStore store;
    if (const std::string problem = store.addProblem(shown); !problem.empty()) {
        m_addDialog.SetMessage(problem);
        return;
    }
    if (!store.add(shown)) {
        m_addDialog.SetMessage(store.problem());
        return;
    }
    m_addDialog.Close();
    loadServers();
    SetupCurrentOption();
    SetCurrentChoiceIndex(uint32_t(ciServers - 1));
    connectToShown();
}

void ServerSelection::askToRemoveShown()
{
    m_removing = astrServerNames[GetCurrentChoiceIndex()];
    acOptionName = "Remove " + m_removing.str() + "?";
    RedrawScreen();
}

void ServerSelection::removeAsked()
{
    // As trevalo-servers remove does: the name and its password.
    ServerStore store;
    const CascadeString stored = storedServerName(m_removing.GetCString());
    if (!store.remove(stored))
        printError("Could not remove %s from the settings file: %s\n",
            CascadePrintable(m_removing.str()).c_str(), CascadePrintable(store.problem()).c_str());
    loadServers();
    SetupCurrentOption();
}

bool ServerSelection::OnRemovalKey(unsigned long nKey)
{
    switch (nKey) {
    case kRemoteSelect:
        removeAsked();
        break;
    case kRemoteBack:
        break;
    default:
        return true; // nothing else while the question is up
    }
    m_removing = "";
    acOptionName = listTitle();
    RedrawScreen();
    return true;
}

bool ServerSelection::OnKeyDown(unsigned long nKey)
{
    if (!m_removing.IsEmpty())
        return OnRemovalKey(nKey);
    switch (nKey) {
    case kRemoteSelect:
        if (GetCurrentChoiceIndex() >= uint32_t(ciServers))
            openAddDialog();
        else
            connectToShown();
        return true;
    case kRemoteClose:
        if (GetCurrentChoiceIndex() < uint32_t(ciServers))
            askToRemoveShown();
        return true;
    case kRemoteKeyboard:
        close();
        m_events.closedWithoutServer();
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
    bitmap.FillRect(panelRect(screen, titleY, GetRectAbsolute()), kPanelColor);
    const uint32_t titleWidth = font.GetTextExtent(acOptionName).w;
    bitmap.DrawTextAt(CascadePoint(int32_t(screen.w / 2 - titleWidth / 2), titleY), acOptionName,
        font, colorYellow, kTextTopLeft);

    if (!m_removing.IsEmpty())
        paintRemovalHint(bitmap, titleY + kRemovalHintBelowTitle);
    CascadeSpinnerWidget::OnPaint(bitmap);
}

void ServerSelection::paintRemovalHint(CascadeBitmap& bitmap, int32_t y)
{
    const CascadeFont font;
    const CascadeString hint = "Select removes it, Back keeps it";
    // On 720 x 480 the title reaches down to the choices, and the hint has no room.
    if (y + int32_t(font.GetTextExtent(hint).h) > GetRectAbsolute().y)
        return;
    bitmap.DrawTextAt(CascadePoint(int32_t(screenDims().w / 2), y), hint, font, kHintColor,
        kTextCenterHorizontally);
}

void ServerSelection::OnMaterialize()
{
    SetFocus(true);
}
