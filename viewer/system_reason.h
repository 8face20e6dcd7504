// The system's description of an errno value, as a notice shows it ("Connection refused").
#pragma once

#include <string>

// A blocking socket's EAGAIN (EINPROGRESS for connect) after its time-out reads as a time-out.
std::string systemReason(int error);
