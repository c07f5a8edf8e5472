// What the latest decode counted, which the store writes and only tests read (through
// testing.h): the segments it was cut into and the cuts it kept.
#pragma once

struct StoreCounters {
  int SegmentCount;
  // The others were decoded over by their predecessor.
  int SegmentCutsKept;
};

extern StoreCounters gStoreCounters;
