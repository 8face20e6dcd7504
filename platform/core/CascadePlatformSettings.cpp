#include "CascadePlatformSettings.h"

#include "CascadeSettingWarning.h"
#include "CascadeSettings.h"

#include <charconv>
#include <string_view>

const CascadeOutputMode kCascadeOutputModes[3] = {
    { "720x480", { 720, 480 } },
    { "1280x720", { 1280, 720 } },
    { "1920x1080", { 1920, 1080 } },
};

namespace {

constexpr std::string_view kKeyPrefix = "key.";
constexpr std::string_view kEvdevPrefix = "evdev.";

void reportUnusable(
    CascadePlatformSettings& settings, const char* key, const std::string& value, const char* kept)
{
    settings.problems.push_back(
        CascadeWarnUnusableSetting(key, value, std::string("using ") + kept));
}

void readFullscreen(const CascadeSettings& section, CascadePlatformSettings& settings)
{
    CascadeString value;
    if (!section.ReadStringValue("fullscreen", value))
        return;
    if (value.str() == "true" || value.str() == "1")
        settings.bFullscreen = true;
    else if (value.str() != "false" && value.str() != "0")
        reportUnusable(settings, "fullscreen", value.str(), "false");
}

void readOutput(const CascadeSettings& section, CascadePlatformSettings& settings)
{
    CascadeString value;
    if (!section.ReadStringValue("output", value))
        return;
    for (unsigned long index = 0; index < std::size(kCascadeOutputModes); ++index) {
        if (value.str() == kCascadeOutputModes[index].name) {
            settings.outputIndex = index;
            return;
        }
    }
    reportUnusable(settings, "output", value.str(), kCascadeOutputModes[settings.outputIndex].name);
}

void readOverscan(const CascadeSettings& section, CascadePlatformSettings& settings)
{
    CascadeString value;
    if (!section.ReadStringValue("overscan", value))
        return;
    const std::string& text = value.str();
    uint32_t percent = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
    if (error != std::errc() || end != text.data() + text.size()
        || percent > kCascadeMaxOverscanPercent)
        reportUnusable(settings, "overscan", text, "0");
    else
        settings.overscanPercent = percent;
}

void readRemoteInput(const CascadeSettings& section, CascadePlatformSettings& settings)
{
    CascadeString value;
    if (!section.ReadStringValue("input", value) || value.str() == "auto")
        return;
    settings.remoteInput.bAuto = false;
    if (value.str() == "none")
        return;
    std::string_view rest = value.str();
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view path = rest.substr(0, comma);
        if (!path.empty())
            settings.remoteInput.paths.emplace_back(path);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (settings.remoteInput.paths.empty()) {
        reportUnusable(settings, "input", value.str(), "auto");
        settings.remoteInput.bAuto = true;
    }
}

// (name after prefix, value) of each key of section that starts with prefix, in file order.
std::vector<std::pair<std::string, std::string>> readPrefixed(
    const CascadeSettings& section, std::string_view prefix)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const CascadeString& key : section.GetKeys()) {
        CascadeString code;
        if (key.str().starts_with(prefix) && section.ReadStringValue(key, code))
            found.emplace_back(key.str().substr(prefix.size()), code.str());
    }
    return found;
}

CascadePlatformSettings readSettings()
{
    CascadePlatformSettings settings;
    // One reading for every key: a long file is parsed once.
    const CascadeSettings section = CascadeSettings::ReadOnce("cascade");
    readFullscreen(section, settings);
    readOutput(section, settings);
    readOverscan(section, settings);
    readRemoteInput(section, settings);
    settings.keyOverrides = readPrefixed(section, kKeyPrefix);
    settings.evdevOverrides = readPrefixed(section, kEvdevPrefix);
    return settings;
}

} // namespace

CascadePlatformSettings& CascadePlatformSettings::Get()
{
    static CascadePlatformSettings settings = readSettings();
    return settings;
}
