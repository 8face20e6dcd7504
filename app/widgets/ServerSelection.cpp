#include "ServerSelection.h"

#include "CascadePrintable.h"
#include "DialogStyle.h"
#include "ServerStore.h"
#include "VncPrefs.h"
#include "output_streams.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kNormalBitmapPath
    = "/usr/local/cascade/graphics/common/spinner-wide-normal.png";
constexpr const char* kHighlightBitmapPath
    = "/usr/local/cascade/graphics/common/spinner-wide-highlight.png";
constexpr uint32_t kBitmapMemoryType = 2;

// Lengths of the 1280 x 720 layout: the panel ends where the one-server picker's did.
constexpr uint32_t kPanelWidth = 700;
constexpr int32_t kPanelBottom = 685;
constexpr uint32_t kPadding = 10;
constexpr uint32_t kRowWidth = 429;
constexpr uint32_t kRowHeight = 63;
constexpr uint32_t kRowGap = 6;
constexpr uint32_t kGapBelowTitle = 8;
constexpr uint32_t kGapAboveHint = 6;
constexpr uint32_t kTitlePoints = 40;
constexpr uint32_t kChoicePoints = 28;
constexpr uint32_t kHintPoints = 20;

constexpr const char* kAddEntry = "Add a server…";
// The longest name picked or added: a host name of the most characters a host takes.
constexpr size_t kAddedNameMaxChars = 255;

// The row picture at the output's scale.
CascadeBitmap loadRowBitmap(const char* path, const CascadeDims& dims)
{
    CascadeFile file;
    file.SetName(path);
    file.Open("r");
    CascadeBitmap bitmap;
    bitmap.CreateFromFile(file, kBitmapMemoryType);
    return bitmap.Scaled(dims);
}

uint32_t lineHeight(const CascadeFont& font)
{
    return font.GetTextExtent("Ag").h;
}

} // namespace

ServerSelection::ServerSelection(Events events)
    : m_events(std::move(events))
    , m_titleFont(m_layout.font("system", kNormal, kTitlePoints))
    , m_choiceFont(m_layout.font("system", kNormal, kChoicePoints))
    , m_hintFont(m_layout.font("system", kNormal, kHintPoints))
    , m_addDialog(false, false, kAddedNameMaxChars)
{
    loadServers();
    // Where the last session was, unless a failed one is shown instead.
    showServer(VncPrefs().lastServer());
}

ServerSelection::~ServerSelection() = default;

void ServerSelection::loadServers()
{
    const VncPrefs prefs;
    std::vector<PickerEntry> entries;
    for (int i = 0; i < prefs.getServerCount(); ++i) {
        entries.push_back({ PickerEntry::Kind::Stored, prefs.getServer(i).str() });
        printOutput("server #%d=%s\n", i, CascadePrintable(entries.back().label).c_str());
    }
    entries.push_back({ PickerEntry::Kind::Add, kAddEntry });
    m_list.setEntries(std::move(entries));
    m_bUnreadable = !VncPrefs::storeProblem().empty();
    m_title = listTitle();
    place();
}

void ServerSelection::Setup()
{
    const CascadeDims row(m_layout.px(kRowWidth), m_layout.px(kRowHeight));
    m_rowNormal = loadRowBitmap(kNormalBitmapPath, row);
    m_rowHighlight = loadRowBitmap(kHighlightBitmapPath, row);
    place();
}

void ServerSelection::place()
{
    const UiLayout& ui = m_layout;
    const uint32_t rows = m_list.visibleCount();
    const uint32_t height = 2 * ui.px(kPadding) + lineHeight(m_titleFont) + ui.px(kGapBelowTitle)
        + rows * ui.px(kRowHeight) + (rows - 1) * ui.px(kRowGap) + ui.px(kGapAboveHint)
        + lineHeight(m_hintFont);
    const uint32_t width = ui.px(kPanelWidth);
    const CascadeRect& safe = ui.safe();
    const int32_t x = safe.x + int32_t(safe.w - std::min(width, safe.w)) / 2;
    const CascadeRect rect
        = ui.inside(CascadeRect(x, ui.px(kPanelBottom) - int32_t(height), width, height));
    if (rect != GetRectAbsolute())
        SetRectAbsolute(rect);
}

CascadeRect ServerSelection::rowBox(const CascadeRect& rect, uint32_t row) const
{
    const UiLayout& ui = m_layout;
    const uint32_t width = ui.px(kRowWidth);
    const int32_t top = rect.y + ui.px(int32_t(kPadding)) + int32_t(lineHeight(m_titleFont))
        + ui.px(int32_t(kGapBelowTitle)) + int32_t(row * (ui.px(kRowHeight) + ui.px(kRowGap)));
    // Centred as the one-server picker's spinner was: its left half one pixel narrower.
    return CascadeRect(
        rect.x + int32_t(rect.w / 2) - int32_t(width / 2), top, width, ui.px(kRowHeight));
}

CascadeString ServerSelection::listTitle() const
{
    if (m_list.size() > 1)
        return "Select a Server";
    return m_bUnreadable ? "Settings cannot be read" : "No stored servers";
}

void ServerSelection::SetCurrentChoiceIndex(uint32_t index)
{
    m_list.select(index);
    Redraw();
}

std::string ServerSelection::Hint() const
{
    if (!m_removing.IsEmpty())
        return "Select: remove     Back: keep";
    const PickerEntry* entry = m_list.currentEntry();
    const bool bStored = entry && entry->kind == PickerEntry::Kind::Stored;
    return m_list.position() + (bStored ? "     Close: remove" : "");
}

bool ServerSelection::HandleSelectEvent(ConnectTarget& target)
{
    const PickerEntry* entry = m_list.currentEntry();
    if (!entry || entry->kind != PickerEntry::Kind::Stored)
        return false;
    printOutput("Current index/server: %u\n", m_list.current());
    const std::string& name = entry->label;
    if (name.size() > kAddedNameMaxChars) {
        printError("Server name too long (more than %zu characters): %s\n", kAddedNameMaxChars,
            CascadePrintable(name).c_str());
        return false;
    }
    std::string problem;
    if (!targetForServerName(name, target, problem)) {
        printError("Stored server %s: %s\n", CascadePrintable(name).c_str(),
            CascadePrintable(problem).c_str());
        return false;
    }
    printOutput(
        "Selected host name=%s port=%d\n", CascadePrintable(target.hostname).c_str(), target.port);
    return true;
}

void ServerSelection::showServer(const CascadeString& name)
{
    const std::vector<PickerEntry>& entries = m_list.entries();
    const PickerEntry wanted { PickerEntry::Kind::Stored, name.str() };
    if (const auto found = std::find(entries.begin(), entries.end(), wanted);
        found != entries.end())
        SetCurrentChoiceIndex(uint32_t(found - entries.begin()));
}

void ServerSelection::showNext()
{
    m_list.step(1);
    Redraw();
}

bool ServerSelection::OnNavKey(unsigned long nKey, CascadeWindow*&)
{
    // The question stays with the server it names.
    if (m_removing.IsEmpty() && IsRemoteDirectionKey(nKey)) {
        m_list.step(nKey == kRemoteUp || nKey == kRemoteLeft ? -1 : 1);
        Redraw();
    }
    return true;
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
        "Add a server", "Type host:display, then Done. Back erases, and cancels when empty.",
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
    showServer(shown);
    connectToShown();
}

void ServerSelection::backToList()
{
    if (m_addDialog.IsShown())
        m_addDialog.Close();
    m_removing = "";
    m_title = listTitle();
    Redraw();
}

bool ServerSelection::showsList() const
{
    return IsShown() && !m_addDialog.IsShown() && m_removing.IsEmpty();
}

void ServerSelection::askToRemoveShown()
{
    m_removing = m_list.currentEntry()->label;
    m_title = "Remove " + m_removing.str() + "?";
    Redraw();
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
    m_title = listTitle();
    RedrawScreen();
    return true;
}

bool ServerSelection::OnKeyDown(unsigned long nKey)
{
    if (!m_removing.IsEmpty())
        return OnRemovalKey(nKey);
    const PickerEntry* entry = m_list.currentEntry();
    const bool bStored = entry && entry->kind == PickerEntry::Kind::Stored;
    switch (nKey) {
    case kRemoteSelect:
        if (bStored)
            connectToShown();
        else
            openAddDialog();
        return true;
    case kRemoteClose:
        if (bStored)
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
    const CascadeRect rect = GetRectAbsolute();
    const UiLayout& ui = m_layout;
    bitmap.FillRect(rect, kDialogPanelColor);
    const int32_t centreX = rect.x + int32_t(rect.w / 2);
    bitmap.DrawTextAt(CascadePoint(centreX, rect.y + ui.px(int32_t(kPadding))), m_title,
        m_titleFont, kDialogTitleColor, kTextCenterHorizontally);

    const std::vector<PickerEntry>& entries = m_list.entries();
    for (uint32_t row = 0; row < m_list.visibleCount(); ++row) {
        const uint32_t index = m_list.firstVisible() + row;
        const CascadeRect box = rowBox(rect, row);
        const bool bCurrent = index == m_list.current();
        bitmap.DrawBitmap(bCurrent ? m_rowHighlight : m_rowNormal, CascadePoint(box.x, box.y));
        bitmap.DrawTextInRect(m_choiceFont, box, entries[index].label, kDialogTextColor,
            kTextCenterHorizontally | kTextCenterVertically);
    }
    bitmap.DrawTextAt(CascadePoint(centreX, HintRect().y), Hint(), m_hintFont, kDialogHintColor,
        kTextCenterHorizontally);
}

CascadeRect ServerSelection::HintRect() const
{
    const CascadeRect rect = GetRectAbsolute();
    const uint32_t height = lineHeight(m_hintFont);
    return CascadeRect(rect.x,
        int32_t(rect.Bottom()) - m_layout.px(int32_t(kPadding)) - int32_t(height), rect.w, height);
}

void ServerSelection::OnMaterialize()
{
    SetFocus(true);
}
