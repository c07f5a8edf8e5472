// Listing the chunks of a WAVE file for the tool's readers and its copy.
#include "tools/loop/tags/wave_chunks.h"

#include "base/byte_order.h"
#include "base/regular_file.h"

int ListWaveChunks(FILE* file, int64_t fileBytes, WaveChunkList* list) {
  list->Chunks.clear();
  RiffWalk walk;
  if (BeginRiffWalk(file, fileBytes, RIFF_WALK_AS_LOADER, &walk) != 0) return -1;
  uint8_t size[4];
  if (!ReadFileBytesAt(file, 4, size, sizeof size)) return -1;
  int64_t stated = 8 + static_cast<int64_t>(GetLittle32(size));
  // The RIFF size leaves out its own 8-byte header, so a size of 36 ends the form at 44. An end
  // past the file or inside the 12-byte form header falls back to the file's end.
  list->StatedFormEnd = walk.Rf64 || stated > fileBytes || stated < 12 ? fileBytes : stated;
  list->WholeChunksEnd = 12;
  RiffChunk chunk;
  int next = 0;
  while ((next = NextRiffChunk(&walk, &chunk)) == 1) {
    list->Chunks.push_back(chunk);
    int64_t end = chunk.Offset + 8 + chunk.Size + (chunk.Size & 1);
    // An odd-sized last chunk may lack its pad byte, hence the cap at the file's end.
    if (!walk.Truncated) list->WholeChunksEnd = end < fileBytes ? end : fileBytes;
  }
  list->Rf64 = walk.Rf64;
  list->Truncated = walk.Truncated;
  return next < 0 ? -1 : 0;
}
