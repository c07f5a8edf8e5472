// The chunks of a RIFF or RF64 WAVE file as the loop tool lists them, walked as the loader
// walks them (on to the end of the file, whatever the RIFF size says): where each one stands
// and how big it says it is, trusting no size past the end of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/riff_chunks.h"

// The smpl chunk's layout: a 36-byte header whose last two words are the loop count and the
// sampler data's size, then 24 bytes a loop.
enum {
  SMPL_HEADER_BYTES = 36,
  SMPL_LOOP_COUNT_AT = 28,
  SMPL_DATA_BYTES_AT = 32,
  SMPL_LOOP_BYTES = 24,
};

struct WaveChunkList {
  bool Rf64;
  bool Truncated;          // the last chunk runs past the end of the file
  int64_t StatedFormEnd;   // where the RIFF size says the form ends (the file's end if it cannot)
  int64_t WholeChunksEnd;  // where the last chunk that the file holds whole ends, with its pad byte
  std::vector<RiffChunk> Chunks;
};

// Lists the chunks after the form type: 0, or -1 when the file is no WAVE form.
int ListWaveChunks(FILE* file, int64_t fileBytes, WaveChunkList* list);
