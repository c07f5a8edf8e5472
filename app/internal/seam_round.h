// The seam round of --seam: the current sound's loop cut to the seconds either side of its wrap.
#pragma once

#include <cstdint>

// Gives the current sound the skip that leaves out all but the last SeamMs before the loop end
// and the first SeamMs after the loop start, and returns the frame every start and restart
// lands on, SeamMs before the end; -1 without --seam or without a store.
int64_t SetSeamRound(void);
