#include "CascadeSettingWarning.h"

#include "CascadePrintable.h"
#include "output_streams.h"

#include <cstdio>

void CascadeWarnUnusableSetting(
    const std::string& key, const std::string& value, const std::string& outcome)
{
    // The key file takes all after the '=' as the value, so a comment at the end of the line
    // ends up in it.
    const char* hint
        = value.find('#') == std::string::npos ? "" : " (comments go on their own line)";
    printError("cascade: setting %s = \"%s\" is not usable%s, %s\n", CascadePrintable(key).c_str(),
        CascadePrintable(value).c_str(), hint, outcome.c_str());
}
