// Listing the chunks of a WAVE file for the tool's readers and its copy.
#include "tools/loop/internal/wave_chunks.h"

int ListWaveChunks(FILE* file, int64_t fileBytes, WaveChunkList* list) {
  list->Chunks.clear();
  RiffWalk walk;
  if (BeginRiffWalk(file, fileBytes, 0, &walk) != 0) return -1;
  RiffChunk chunk;
  int next = 0;
  while ((next = NextRiffChunk(&walk, &chunk)) == 1) list->Chunks.push_back(chunk);
  list->Rf64 = walk.Rf64;
  list->Truncated = walk.Truncated;
  return next < 0 ? -1 : 0;
}
