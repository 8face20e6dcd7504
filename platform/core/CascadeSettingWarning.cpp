#include "CascadeSettingWarning.h"

#include "CascadePrintable.h"
#include "output_streams.h"

#include <cstdio>

std::string CascadeUnusableSettingText(
    const std::string& key, const std::string& value, const std::string& outcome)
{
    // The key file takes all after the '=' as the value, so a comment at the end of the line
    // ends up in it.
    const char* hint
        = value.find('#') == std::string::npos ? "" : " (comments go on their own line)";
    return "setting " + CascadePrintable(key) + " = \"" + CascadePrintable(value)
        + "\" is not usable" + hint + ", " + outcome;
}

std::string CascadeWarnUnusableSetting(
    const std::string& key, const std::string& value, const std::string& outcome)
{
    std::string text = CascadeUnusableSettingText(key, value, outcome);
    printError("cascade: %s\n", text.c_str());
    return text;
}
