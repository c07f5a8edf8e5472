// The store's tuning: the limits and lengths its decoders work to, the hooks a load calls, and
// the counts a decode leaves behind. The library reads and writes it; only tests change it,
// through spectrum/store/testing/testing.h.
#pragma once

#include <cstdint>

#include "spectrum/store/internal/load_budget.h"

enum { STORE_MAX_THREADS = 32 };

struct StoreTuning {
  // Largest store any decoder builds, however much memory there is; a stream that decodes to
  // more counts as out of memory, so a small file that expands without end cannot exhaust the
  // machine.
  int64_t ByteLimit;
  // Threads a decoder may split one long stream over (1: one pass on the calling thread), at
  // most STORE_MAX_THREADS.
  int DecoderThreads;
  // The bound each load reads as it starts, and again once FFmpeg's libraries are mapped
  // (ReadLoadMemoryBound unless pointed elsewhere), and the files ReadLoadMemoryBound reads.
  LoadMemoryBound (*MemoryBound)(void);
  LoadMemoryFiles MemorySources;
  // Called after every piece any decoder decodes, on the thread that decoded it; null for none.
  void (*ChunkHook)(void);
  // A sample block of this many bytes or more is freed on a thread of its own.
  int64_t BackgroundFreeBytes;
  // Called with the byte count just before a block is freed, on the thread that frees it; null
  // for none.
  void (*FreeHook)(int64_t byteCount);
  // Segment lengths, shrunk so that small fixtures are split; 0 keeps the built-in ones. The
  // last third of a segment's lead-in is what must agree with its predecessor.
  int64_t SegmentMinFrames;
  int64_t SegmentLeadInFrames;
  // Segments the latest decode was cut into, and the cuts it kept (the others were decoded
  // over by their predecessor).
  int SegmentCount;
  int SegmentCutsKept;
  // Runs of a store read in stretches decoded since the counts were last cleared: by an
  // instance proven against an earlier one, and by one pass from the start.
  int StretchRunsProven;
  int StretchRunsFromStart;
};

extern StoreTuning gStoreTuning;
