// Conversions between milliseconds and sample frames: a 128-bit product so that no 64-bit
// input overflows, and division rounding toward minus infinity for negative times.
#include "media/core/internal/sound_time.h"

#include <climits>

// Divides rounding toward minus infinity and holds the quotient to the 64-bit range.
static int64_t DivideFloorHeld(__int128 numerator, __int128 denominator) {
  __int128 quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) quotient -= 1;
  if (quotient > (__int128)INT64_MAX) return INT64_MAX;
  if (quotient < (__int128)INT64_MIN) return INT64_MIN;
  return (int64_t)quotient;
}

int64_t ConvertMsToFrames(int64_t ms, int64_t rate) {
  if (rate <= 0) return 0;
  return DivideFloorHeld((__int128)ms * rate, 1000);
}

int64_t ConvertFramesToMs(int64_t frames, int64_t rate) {
  if (rate <= 0) return 0;
  return DivideFloorHeld((__int128)frames * 1000, rate);
}
