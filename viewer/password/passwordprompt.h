// Terminal prompts: the prompt and the answer go through the controlling terminal (/dev/tty,
// never standard input or output). The password prompt is getpass's, with echo off while typing.
#pragma once

#include <cstddef>

// Writes prompt, then reads one line into buf (size bytes, zero-terminated, without the line
// end); a longer line is cut to size - 1 characters and its rest read and dropped. False when
// there is no terminal or the input ended before anything was typed. The caller wipes buf.
bool readPasswordFromTerminal(const char* prompt, char* buf, size_t size);
// The same with echo on, for answers that are not secret (a user name, yes or no).
bool readLineFromTerminal(const char* prompt, char* buf, size_t size);
