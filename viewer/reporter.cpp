#include "reporter.h"

#include "output_streams.h"
#include "system_reason.h"

#include <cstdio>

namespace {

// One write per diagnostic, so that lines from two threads never interleave. The format comes
// from say and raw, whose callers' formats the compiler checks.
[[gnu::format(printf, 2, 0)]] void put(const std::string& prefix, const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string line = prefix;
    const size_t start = line.size();
    line.resize(start + static_cast<size_t>(length > 0 ? length : 0));
    vsnprintf(line.data() + start, line.size() - start + 1, format, args);
    printError("%s", line.c_str());
}

} // namespace

void Reporter::say(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    put(m_programName + ": ", format, args);
    va_end(args);
}

void Reporter::raw(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    put({}, format, args);
    va_end(args);
}

void Reporter::systemError(const char* text, int error) const
{
    printError("%s%s: %s\n", m_programName.c_str(), text, systemReason(error).c_str());
}
