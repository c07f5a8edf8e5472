// Where a file's music lies, to the frame: from its first sound to the end of its last bar,
// a lead-in of silence before and a tail of silence or of sound dying away after left out.
#pragma once

#include <cstdint>

#include "tools/loop/finder/loop_finder.h"

struct MusicSpan {
  int64_t First;     // the first frame of sound; 0 where the music sets in at once
  int64_t End;       // the frame after the music's last bar
  int64_t SoundEnd;  // the frame after the last sound
};

void FindMusicSpan(const SampleStore* store, const FindFeatures* features, MusicSpan* span);
