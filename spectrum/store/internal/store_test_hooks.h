// What tests put in the store's way: the memory bound a load reads, calls made after every
// decoded piece and before every free, and segments short enough for small fixtures. The
// program leaves them as they start; only tests set them, through testing.h.
#pragma once

#include <cstdint>

#include "base/memory_room.h"

struct StoreTestHooks {
  // The bound each load reads as it starts, and again once FFmpeg's libraries are mapped
  // (ReadMemoryRoom unless pointed elsewhere).
  MemoryRoom (*MemoryBound)(void);
  // Called after every piece any decoder decodes, on the thread that decoded it; null for none.
  void (*ChunkHook)(void);
  // Called with the byte count just before a block is freed, on the thread that frees it; null
  // for none.
  void (*FreeHook)(int64_t byteCount);
  // Segment lengths, shrunk so that small fixtures are split; 0 keeps the built-in ones. The
  // last third of a segment's lead-in is what must agree with its predecessor.
  int64_t SegmentMinFrames;
  int64_t SegmentLeadInFrames;
};

extern StoreTestHooks gStoreTestHooks;
