// The size of every buffer that holds a clear password or user name as typed or stored,
// terminator included.
#pragma once

constexpr int passwordLookupBufferSize = 128;
