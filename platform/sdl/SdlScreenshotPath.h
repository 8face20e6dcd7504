// Where F12 saves a screenshot: a folder the user owns, never the working directory, which a
// box's service may not be allowed to write. Plain functions, framework thread.
#pragma once

#include <ctime>
#include <filesystem>

// $XDG_PICTURES_DIR, else $HOME, else the state directory ($XDG_STATE_HOME, else the account's
// ~/.local/state) with a folder "cascade" of its own. Variables that are empty or not absolute
// paths do not count, as with the other XDG folders.
std::filesystem::path ScreenshotFolder();

// A name in folder that no file has yet: "screenshot-YYYYmmdd-HHMMSS.png" for the local time
// now, with "-1" ... "-99" before ".png" when taken; the last of these when all are.
std::filesystem::path NewScreenshotPath(const std::filesystem::path& folder, std::time_t now);
