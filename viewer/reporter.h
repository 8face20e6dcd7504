// The engine's diagnostics on standard error, each prefixed with the program's name as the
// options give it. One per session; any of its threads.
#pragma once

#include <cstdarg>
#include <string>

class Reporter {
public:
    explicit Reporter(std::string programName)
        : m_programName(std::move(programName))
    {
    }

    const char* programName() const { return m_programName.c_str(); }

    // "PROGRAM: " and the formatted text (which ends its own line).
    [[gnu::format(printf, 2, 3)]] void say(const char* format, ...) const;
    // The formatted text as it is, without the prefix.
    [[gnu::format(printf, 2, 3)]] void raw(const char* format, ...) const;
    // The standard system-error report: "PROGRAM", text, ": " and the description of error.
    void systemError(const char* text, int error) const;

private:
    std::string m_programName;
};
