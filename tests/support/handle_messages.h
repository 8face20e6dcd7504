// Decoder tests' way of handling a stream: its messages one after another through a feeder into
// a session's state, with what the decoders said on standard error. Header-only; one thread (and
// the feeder's writer).
#pragma once

#include "rfb_stream.h"
#include "session_state.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace rfbtest {

struct Handled {
    bool ok;
    std::string err;
};

// Handles up to `messages` messages of the stream, stopping at the first that fails; with a split
// offset the stream arrives in two parts, split there.
inline Handled handleMessages(SessionState& s, const RfbStream& stream, size_t messages = 1,
    std::optional<size_t> split = std::nullopt)
{
    StreamFeeder feeder(s, stream, split);
    testing::internal::CaptureStderr();
    bool ok = true;
    for (size_t i = 0; i < messages && ok; ++i)
        ok = HandleRFBServerMessage(s);
    return { ok, testing::internal::GetCapturedStderr() };
}

} // namespace rfbtest
