// Text for one-line messages: names from outside (a dropped path, a command-line argument, a
// directory) made fit for a terminal, so no byte of them can end the line or steer it; and
// amounts of memory.
#pragma once

#include <cstdint>
#include <string>

// `text` with its control characters written as escapes: a newline as \n, a carriage return
// as \r, a tab as \t, any other C0 or C1 control character and DEL as \xHH for each of its
// bytes, every byte that is not part of a well-formed UTF-8 character as \xHH, and the
// backslash as \\, so that an escape reads back as one thing only. The one escaper for every
// name and tag value a message shows.
std::string EscapeControlCharacters(const char* text);

// `text` as a JSON string, quotes included, as fit for a terminal as the escaper's text: every
// C0 and C1 control and DEL as \u00XX (a newline as \n), and a byte of no well-formed UTF-8
// character, which JSON cannot hold, as U+FFFD.
std::string QuoteJsonText(const char* text);

// Appends printf-style text to `out`, however long it comes out.
void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// An amount of memory for a message: "512.0 MiB" below a gibibyte, else "7.1 GiB".
std::string FormatMemorySize(int64_t bytes);
