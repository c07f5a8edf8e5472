// How clean a loop's seam is: the jump in sample value where the loop wraps, and the loop end
// near the current one whose surroundings match those of the loop start best.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

enum {
  SEAM_SEARCH_MS = 20,  // the best end is looked for this far either side of the current one
  SEAM_MATCH_MS = 10,   // the frames compared on each side of the two ends
};

struct SeamReport {
  double JumpAtWrap;   // largest change of one channel from the loop's last frame to its start, full scale 1
  double TypicalStep;  // mean change of one channel from frame to frame around both ends
  int64_t BestEndFrame;
  double EndMismatch;      // mean squared difference around the current end against the start
  double BestEndMismatch;  // the same around the best end
  // The best of the ends that a loop file can give, one a millisecond within the search.
  int64_t BestLoopEndMs;
  int64_t BestLoopEndFrame;
  double BestLoopEndMismatch;
};

// Measures the seam of the loop [startFrame, endFrame) of `store`, whose end the loop file
// gives as `endMs`: 0, or -1 when the loop does not lie inside the store.
int MeasureSeam(const SampleStore* store, int64_t startFrame, int64_t endFrame, int64_t endMs,
                SeamReport* report);
