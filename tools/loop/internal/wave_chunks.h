// The chunks of a RIFF or RF64 WAVE file as the loop tool walks them: where each one stands
// and how big it says it is, trusting no size past the end of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The smpl chunk's layout: a 36-byte header whose last two words are the loop count and the
// sampler data's size, then 24 bytes a loop.
enum {
  SMPL_HEADER_BYTES = 36,
  SMPL_LOOP_COUNT_AT = 28,
  SMPL_DATA_BYTES_AT = 32,
  SMPL_LOOP_BYTES = 24,
};

struct WaveChunk {
  char Tag[4];
  int64_t Offset;  // of the chunk's 8-byte header
  int64_t Size;    // of the body, without the pad byte
};

struct WaveChunkList {
  bool Rf64;
  bool Truncated;  // the last chunk runs past the end of the file
  std::vector<WaveChunk> Chunks;
};

// Lists the chunks after the form type: 0, or -1 when the file is no WAVE form.
int ListWaveChunks(FILE* file, int64_t fileBytes, WaveChunkList* list);
bool IsWaveChunk(const WaveChunk& chunk, const char* tag);
bool ReadWaveBytes(FILE* file, int64_t offset, void* bytes, size_t count);
uint32_t GetLittle32(const uint8_t* bytes);
void PutLittle32(uint8_t* bytes, uint32_t value);
