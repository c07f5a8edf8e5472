// The play clock: where the current sound stands and how long it is, refreshed by a worker in
// every playing pass and shown on the paused screen.
#include "app/internal/play_clock.h"
#include "app/internal/globals.h"
#include "media/media.h"

// Splits a time into minutes, seconds and milliseconds; a negative time stays whole in the
// milliseconds, and the minutes never carry into hours.
void SplitPlayTime(int64_t ms, int32_t* minutes, int32_t* seconds, int32_t* milliseconds) {
  *minutes = 0;
  *seconds = 0;
  if (ms >= 60000) {
    *minutes = static_cast<int32_t>(ms / 60000);
    ms %= 60000;
  }
  if (ms >= 1000) {
    *seconds = static_cast<int32_t>(ms / 1000);
    ms %= 1000;
  }
  *milliseconds = static_cast<int32_t>(ms);
}

int PlayClockWorker(void) {
  PlayClock* clock = &CurrentPlayClock;
  *clock = PlayClock{};
  int64_t currentMs = GetSoundCurrentTimeMs(CurrentSound);
  int64_t totalMs = GetSoundTotalTimeMs(CurrentSound);
  SplitPlayTime(currentMs, &clock->CurrentMinutes, &clock->CurrentSeconds, &clock->CurrentMilliseconds);
  SplitPlayTime(totalMs, &clock->TotalMinutes, &clock->TotalSeconds, &clock->TotalMilliseconds);
  return 0;
}

void DrawPlayClock(void) {
  const PlayClock* clock = &CurrentPlayClock;
  DrawFormattedText(872, 533, TextColor, "%02d:%02d:%03d／%02d:%02d:%03d", clock->CurrentMinutes,
                    clock->CurrentSeconds, clock->CurrentMilliseconds, clock->TotalMinutes,
                    clock->TotalSeconds, clock->TotalMilliseconds);
}
