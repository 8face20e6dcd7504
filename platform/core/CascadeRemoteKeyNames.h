// The names of the remote codes ("kRemoteSelect" ...), as the key-map settings of the input
// backends write them.
#pragma once

#include <string>

// The remote code named name, or 0 when there is none.
unsigned long CascadeRemoteCodeFromName(const std::string& name);
