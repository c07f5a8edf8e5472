// Names from outside (a dropped path, a command-line argument, a directory) made fit for a
// one-line message on a terminal: no byte of them can end the line or steer the terminal.
#pragma once

#include <string>

// `text` with its control characters written as escapes: a newline as \n, a carriage return
// as \r, a tab as \t, any other C0 or C1 control character and DEL as \xHH for each of its
// bytes, and the backslash as \\, so that an escape reads back as one thing only.
std::string EscapeControlCharacters(const char* text);
