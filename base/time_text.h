// Times as text: milliseconds written as m:ss.mmm, and [[h:]m:]s[.fraction] read exactly, so
// that every time a user or a tag gives is read by one rule and every time shown is written by
// one.
#pragma once

#include <cstdint>

// The minutes, seconds and milliseconds of `ms`, each truncated toward zero as C's division
// is: 62003 gives 1, 2 and 3.
struct TimeParts {
  int64_t Minutes;
  int64_t Seconds;
  int64_t Milliseconds;
};
TimeParts SplitTimeMs(int64_t ms);
// Writes m:ss.mmm of `ms` into `text` (at least 32 bytes), a negative time with a minus sign.
void FormatLoopTime(int64_t ms, char* text, int textBytes);

// A time as written: one to three fields by colons (seconds; minutes and seconds; hours,
// minutes and seconds), the last the whole seconds, and the fraction after a point.
struct TimeText {
  int FieldCount;
  int64_t Fields[3];
  int64_t Nanoseconds;  // the fraction's first nine digits; those after them are dropped
};
// Reads [text, stop) as [[H:]M:]S[.fraction], each field one to nine digits and a fraction one
// digit or more, no field bounded by the next: true when the whole text is such a time.
bool ParseTimeText(const char* text, const char* stop, TimeText* time);
// The whole seconds the fields make, the fraction left out.
int64_t GetTimeTextSeconds(const TimeText* time);
