// Terminal prompts: the prompt and the answer go through the controlling terminal (/dev/tty,
// never standard input or output). The password prompt is getpass's, with echo off while typing.
// For a program run without a terminal, the same from standard input with the prompt on
// standard error.
#pragma once

#include <cstddef>
#include <functional>

// Asked about every 100 ms while a prompt waits; true gives the prompt up (a quit signal, a
// cancelled connection). Empty waits for the answer however long it takes.
using GiveUpCheck = std::function<bool()>;

// True when the controlling terminal can be opened.
bool HaveTerminal();

// Writes prompt, then reads one line into buf (size bytes, zero-terminated, without the line
// end); a longer line is cut to size - 1 characters and its rest read and dropped. False when
// there is no terminal, the input ended before anything was typed, or givenUp said so. The
// caller wipes buf.
bool readPasswordFromTerminal(
    const char* prompt, char* buf, size_t size, const GiveUpCheck& givenUp = {});
// The same with echo on, for answers that are not secret (a user name, yes or no).
bool readLineFromTerminal(
    const char* prompt, char* buf, size_t size, const GiveUpCheck& givenUp = {});
// The same over standard input (the prompt on standard error, the answer echoed as typed).
bool readPasswordFromStandardInput(
    const char* prompt, char* buf, size_t size, const GiveUpCheck& givenUp = {});
