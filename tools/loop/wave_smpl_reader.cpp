// The sample loops of a WAVE file's smpl chunks, whose loop end is the loop's last frame.
#include <cstring>

#include "base/byte_order.h"
#include "base/regular_file.h"
#include "tools/loop/internal/loop_tags.h"
#include "tools/loop/internal/wave_chunks.h"

void ReadWaveSampleLoops(FILE* file, int64_t fileBytes, int64_t frameCount, LoopTags* tags) {
  WaveChunkList list;
  if (ListWaveChunks(file, fileBytes, &list) != 0) return;
  int loopNumber = 0;
  for (const RiffChunk& chunk : list.Chunks) {
    if (!IsRiffChunk(chunk, "smpl") || chunk.Size < SMPL_HEADER_BYTES) continue;
    uint8_t header[SMPL_HEADER_BYTES];
    if (!ReadFileBytesAt(file, chunk.Offset + 8, header, sizeof header)) continue;
    // The stated count is believed only as far as the chunk holds its loops; a loop past the
    // end of the file fails its read below.
    int64_t present = (chunk.Size - SMPL_HEADER_BYTES) / SMPL_LOOP_BYTES;
    int64_t count = GetLittle32(header + SMPL_LOOP_COUNT_AT);
    if (count > present) count = present;
    for (int64_t i = 0; i < count && tags->Count < LOOP_TAG_SOURCE_LIMIT; i++) {
      uint8_t loop[SMPL_LOOP_BYTES];
      if (!ReadFileBytesAt(file, chunk.Offset + 8 + SMPL_HEADER_BYTES + i * SMPL_LOOP_BYTES, loop,
                           sizeof loop))
        break;
      char name[LOOP_TAG_NAME_BYTES];
      snprintf(name, sizeof name, "WAVE smpl loop %d", ++loopNumber);
      AddLoopTagFrames(tags, name, GetLittle32(loop + 8), int64_t(GetLittle32(loop + 12)) + 1, frameCount);
    }
  }
}
