// libFuzzer target for the RIFF chunk walk: arbitrary bytes as a WAVE file, walked under every
// set of options. Every chunk given must stand inside the file, after the one before, and only
// the last may run past the end; the walk must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/riff_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int allOptions = RIFF_WALK_TO_FILE_END | RIFF_WALK_FIRST_DS64 | RIFF_WALK_DS64_FIRST_DATA;
  for (int options = 0; options <= allOptions; options++) {
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) abort();
    const int64_t fileBytes = int64_t(size);
    RiffWalk walk;
    if (BeginRiffWalk(file, fileBytes, options, &walk) == 0) {
      RiffChunk chunk;
      int64_t end = 12;  // where the last chunk given ends, pad byte included
      int next = 0;
      while ((next = NextRiffChunk(&walk, &chunk)) == 1) {
        if (chunk.Offset < end || chunk.Offset + 8 > fileBytes || chunk.Size < 0) abort();
        if (chunk.Offset + 8 + chunk.Size > fileBytes && !walk.Truncated) abort();
        end = chunk.Offset + 8 + chunk.Size + (chunk.Size & 1);
      }
      if (next != 0) abort();  // a memory file never fails to read
    }
    fclose(file);
  }
  return 0;
}
