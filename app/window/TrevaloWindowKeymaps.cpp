// The main window's keymaps: the directory, the current keymap and switching between them.
#include "TrevaloWindow.h"
#include "output_streams.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr std::chrono::seconds kKeymapCueTime { 2 };

} // namespace

void TrevaloWindow::buildKeymaps()
{
    mapKeymaps = makeKeymaps();
    iterKeymaps = mapKeymaps.find("Web");
    pmapRemoteActions = &iterKeymaps->second;
}

void TrevaloWindow::setKeymap(std::string strKeymapName)
{
    const auto found = mapKeymaps.find(strKeymapName);
    if (found == mapKeymaps.end())
        return;
    printOutput("Setting keymap to %s\n", strKeymapName.c_str());
    iterKeymaps = found;
    pmapRemoteActions = &found->second;
}

void TrevaloWindow::nextKeymap()
{
    if (iterKeymaps != mapKeymaps.end())
        ++iterKeymaps;
    if (iterKeymaps == mapKeymaps.end())
        iterKeymaps = mapKeymaps.begin();
    pmapRemoteActions = &iterKeymaps->second;
}

void TrevaloWindow::showKeymapCue()
{
    m_cue.ShowCue({ "Keymap: " + iterKeymaps->first, "", "", false }, kKeymapCueTime);
}
