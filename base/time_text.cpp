// Writing and reading times as text.
#include "base/time_text.h"

#include <cstdio>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to `most` digits at *at, before `stop`, into `value`: false when there are none or
// more.
bool ReadDigits(const char** at, const char* stop, int most, int64_t* value) {
  *value = 0;
  int count = 0;
  for (; *at < stop && IsDigit(**at); (*at)++) {
    if (++count > most) return false;
    *value = *value * 10 + (**at - '0');
  }
  return count > 0;
}

}  // namespace

TimeParts SplitTimeMs(int64_t ms) { return {ms / 60000, ms / 1000 % 60, ms % 1000}; }

void FormatLoopTime(int64_t ms, char* text, int textBytes) {
  // The sign is written apart from the parts because -500 ms has 0 minutes, which can carry no
  // minus: it comes out as -0:00.500.
  const char* sign = ms < 0 ? "-" : "";
  TimeParts parts = SplitTimeMs(ms < 0 ? -ms : ms);
  snprintf(text, static_cast<size_t>(textBytes), "%s%lld:%02lld.%03lld", sign,
           static_cast<long long>(parts.Minutes), static_cast<long long>(parts.Seconds),
           static_cast<long long>(parts.Milliseconds));
}

bool ParseTimeText(const char* text, const char* stop, TimeText* time) {
  *time = TimeText{};
  const char* at = text;
  for (;;) {
    // The count is tested before the read, so a fourth field fails without a write past Fields[2].
    if (time->FieldCount == 3 || !ReadDigits(&at, stop, 9, &time->Fields[time->FieldCount])) return false;
    time->FieldCount++;
    if (at == stop || *at != ':') break;
    at++;
  }
  if (at < stop && *at == '.') {
    at++;
    if (at == stop || !IsDigit(*at)) return false;
    // ".5" adds 5 x 100000000; after nine digits the scale has fallen to 0, so further digits are
    // passed over and add nothing.
    for (int64_t scale = 100000000; at < stop && IsDigit(*at); at++, scale /= 10)
      time->Nanoseconds += (*at - '0') * scale;
  }
  return at == stop;
}

int64_t GetTimeTextSeconds(const TimeText* time) {
  int64_t seconds = 0;
  // 1:02:03 goes 1, 62, 3723; with the nine digits ParseTimeText allows a field, the sum stays far
  // inside 64 bits.
  for (int i = 0; i < time->FieldCount; i++) seconds = seconds * 60 + time->Fields[i];
  return seconds;
}
