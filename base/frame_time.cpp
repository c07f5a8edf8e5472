// Conversions between milliseconds and sample frames: a 128-bit product so that no 64-bit
// input overflows, and division rounding toward minus infinity for negative times.
#include "base/frame_time.h"

#include <climits>

namespace {

// Divides rounding toward minus infinity (or plus infinity, `up`) and holds the quotient to the
// 64-bit range.
int64_t DivideHeld(__int128 numerator, __int128 denominator, bool up) {
  __int128 quotient = numerator / denominator;
  if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0)) != up) quotient += up ? 1 : -1;
  if (quotient > INT64_MAX) return INT64_MAX;
  if (quotient < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(quotient);
}

}  // namespace

int64_t ConvertMsToFrames(int64_t ms, int64_t rate) {
  if (rate <= 0) return 0;
  return DivideHeld(static_cast<__int128>(ms) * rate, 1000, false);
}

// The current time floor(frames played x 1000 / rate) reaches `ms` at the first frame whose time
// is `ms` or later: ceil(ms x rate / 1000). The sound wraps there, as the end-of-pass check would.
int64_t ConvertEndMsToFrames(int64_t ms, int64_t rate) {
  if (rate <= 0) return 0;
  return DivideHeld(static_cast<__int128>(ms) * rate, 1000, true);
}

int64_t ConvertFramesToMs(int64_t frames, int64_t rate) {
  if (rate <= 0) return 0;
  return DivideHeld(static_cast<__int128>(frames) * 1000, rate, false);
}

int64_t ConvertEndFramesToMs(int64_t frames, int64_t rate) {
  if (rate <= 0) return 0;
  return DivideHeld(static_cast<__int128>(frames) * 1000, rate, true);
}

int64_t LandLoopStartFrame(int64_t frame, int64_t frameCount) {
  return frame < 0 || frame >= frameCount ? 0 : frame;
}

int64_t LandLoopStartMs(int64_t ms, int64_t rate, int64_t frameCount) {
  return LandLoopStartFrame(ConvertMsToFrames(ms, rate), frameCount);
}

int64_t LandLoopEndMs(int64_t ms, int64_t rate, int64_t frameCount) {
  if (ms >= ConvertFramesToMs(frameCount, rate)) return frameCount;
  int64_t frame = ConvertEndMsToFrames(ms, rate);
  return frame >= frameCount ? frameCount : frame;
}

int64_t ResolveLoopWrapFrame(int64_t startFrame, int64_t endFrame, int64_t frameCount) {
  return endFrame <= startFrame || endFrame >= frameCount ? frameCount : endFrame;
}
