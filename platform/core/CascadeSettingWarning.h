// The one warning for a setting of [cascade] that cannot be used, so that every reader of the
// section words it the same way. Any thread.
#pragma once

#include <string>

// "setting KEY = "VALUE" is not usable, OUTCOME", with key and value made printable. outcome
// says what is done instead ("using false", "ignored"). A value holding '#' gets a hint that
// comments go on their own line.
std::string CascadeUnusableSettingText(
    const std::string& key, const std::string& value, const std::string& outcome);
// Prints that text on standard error after "cascade: "; returns the text.
std::string CascadeWarnUnusableSetting(
    const std::string& key, const std::string& value, const std::string& outcome);
