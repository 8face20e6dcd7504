// The planes of the application's top-level windows, bottom to top: the main window and the
// picker; the notices over them; and the dialogs that ask, over a notice that stands while they
// ask ("Connecting to …" while the server wants a password, a login or trust).
#pragma once

#include "CascadeWindow.h"

constexpr uint32_t kNoticePlane = kAppNormal + 1;
constexpr uint32_t kDialogPlane = kAppNormal + 2;
