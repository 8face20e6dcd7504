/*
 * Chooses a screenshot's folder from the environment, with a state folder as the last resort, and
 * builds a time-stamped name that avoids the files already there. Nothing here creates a folder or
 * a file; the functions just return paths.
 */
#include "SdlScreenshotPath.h"

#include <cstdlib>
#include <glib.h>
#include <string>
#include <system_error>

namespace {

// The variable's value when it names an absolute path; empty otherwise.
std::filesystem::path absoluteFolderFrom(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::filesystem::path stateFolder()
{
    std::filesystem::path state = absoluteFolderFrom("XDG_STATE_HOME");
    if (state.empty())
        state = std::filesystem::path(g_get_home_dir()) / ".local" / "state";
    return state / "cascade";
}

} // namespace

std::filesystem::path ScreenshotFolder()
{
    for (const char* variable : { "XDG_PICTURES_DIR", "HOME" }) {
        if (std::filesystem::path folder = absoluteFolderFrom(variable); !folder.empty())
            return folder;
    }
    return stateFolder();
}

std::filesystem::path NewScreenshotPath(const std::filesystem::path& folder, std::time_t now)
{
    char stamp[32];
    // Eight digits, a dash and six digits: 15 characters and the terminator.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code error;
    std::filesystem::path path;
    for (int n = 0; n < 100; ++n) {
        const std::string suffix = n == 0 ? "" : "-" + std::to_string(n);
        path = folder / ("screenshot-" + std::string(stamp) + suffix + ".png");
        // When the check itself fails, exists returns false and fills error instead of throwing,
        // so that name counts as free.
        if (!std::filesystem::exists(path, error))
            break;
    }
    return path;
}
