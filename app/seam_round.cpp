// The seam round: each round of the loop plays SeamMs up to the loop end, then SeamMs from the
// loop start, so that the wrap is heard every 2 x SeamMs however long the loop is.
#include "app/internal/seam_round.h"

#include "app/internal/globals.h"
#include "app/loop/played_section.h"
#include "base/frame_time.h"
#include "media/media.h"

int64_t SetSeamRound(void) {
  const SampleStore* store = GetSampleStore(CurrentStore);
  if (CurrentOptions.SeamMs <= 0 || store == nullptr) return -1;
  int64_t start = 0, end = 0;
  LandLoopSectionFrames(&CurrentLoopSection, store->SampleRate, store->FrameCount, &start, &end);
  SeamRound round = GetSeamRound(start, end, ConvertMsToFrames(CurrentOptions.SeamMs, store->SampleRate));
  // A loop that plays whole gets a skip of no frames, which the sound ignores.
  SetSoundLoopSkipFrames(CurrentSound, round.SkipFrom, round.First);
  return round.First;
}
