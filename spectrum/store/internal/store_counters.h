// What the latest decode counted, which the store writes and only tests read (through
// testing.h): the segments it was cut into and the cuts it kept.
#pragma once

struct StoreCounters {
  int SegmentCount;
  // The others were decoded over by their predecessor.
  int SegmentCutsKept;
  // Runs of a store read in stretches decoded since the counts were last cleared: by an
  // instance proven against an earlier one, and by one pass from the start.
  int StretchRunsProven;
  int StretchRunsFromStart;
};

extern StoreCounters gStoreCounters;
