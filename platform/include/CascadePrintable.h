// Text from outside (the settings file, a server) made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

// text with every control character (C0, DEL, C1) and every byte that is not part of valid
// UTF-8 written as \xHH, so that printing it cannot steer the terminal. Other text, backslashes
// included, is kept as it is: escaping escaped text changes nothing.
std::string CascadePrintable(std::string_view text);
