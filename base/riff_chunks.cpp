// The walk over a RIFF form's chunks, one header at a time.
#include "base/riff_chunks.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/regular_file.h"

// The walk is filled in before any check, with its end at the file's end; only a plausible RIFF
// size moves that end, and only inward.
int BeginRiffWalk(FILE* file, int64_t fileBytes, int options, RiffWalk* walk) {
  *walk = RiffWalk{file, fileBytes, options, false, false, -1, fileBytes, 12, false};
  uint8_t header[12];
  if (fileBytes < 12 || !ReadFileBytesAt(file, 0, header, sizeof header) ||
      memcmp(header + 8, "WAVE", 4) != 0)
    return -1;
  walk->Rf64 = memcmp(header, "RF64", 4) == 0;
  if (!walk->Rf64 && memcmp(header, "RIFF", 4) != 0) return -1;
  // A RIFF form may be followed by bytes of no chunk; an RF64 form's size is in its ds64.
  int64_t formEnd = 8 + static_cast<int64_t>(GetLittle32(header + 4));
  // A stated size of 36 ends the form at byte 44; one reaching past the file or ending inside the
  // 12-byte header is ignored.
  if (!(options & RIFF_WALK_TO_FILE_END) && !walk->Rf64 && formEnd <= fileBytes && formEnd >= 12)
    walk->FormEnd = formEnd;
  return 0;
}

int NextRiffChunk(RiffWalk* walk, RiffChunk* chunk) {
  // A header needs 8 bytes, so a shorter tail ends the walk without an error.
  if (walk->Truncated || walk->Offset > walk->FormEnd - 8) return 0;
  uint8_t bytes[16];
  if (!ReadFileBytesAt(walk->File, walk->Offset, bytes, 8)) return -1;
  memcpy(chunk->Tag, bytes, 4);
  chunk->Offset = walk->Offset;
  chunk->Size = GetLittle32(bytes + 4);
  int64_t body = walk->Offset + 8;
  bool takeDs64 = !(walk->Options & RIFF_WALK_FIRST_DS64) || walk->Ds64DataBytes < 0;
  if (walk->Rf64 && IsRiffChunk(*chunk, "ds64") && takeDs64 && chunk->Size >= 16 &&
      walk->FileBytes - body >= 16) {
    if (!ReadFileBytesAt(walk->File, body, bytes, 16)) return -1;
    uint64_t dataBytes = GetLittle64(bytes + 8);
    // Compared while still unsigned: a huge size cast first could turn negative and pass for no
    // ds64 at all.
    walk->Ds64DataBytes = dataBytes > static_cast<uint64_t>(walk->FileBytes)
                              ? walk->FileBytes
                              : static_cast<int64_t>(dataBytes);
  }
  if (walk->Rf64 && IsRiffChunk(*chunk, "data")) {
    bool take = (walk->Options & RIFF_WALK_DS64_FIRST_DATA) ? !walk->SeenRf64Data : chunk->Size == 0xffffffff;
    if (take && walk->Ds64DataBytes >= 0) chunk->Size = walk->Ds64DataBytes;
    walk->SeenRf64Data = true;
  }
  // A truncated chunk is still returned with its size uncut, and the next call ends the walk.
  // Otherwise a 5-byte body at 20 puts the next header at 26.
  if (body + chunk->Size > walk->FileBytes) walk->Truncated = true;
  else walk->Offset = body + chunk->Size + (chunk->Size & 1);
  return 1;
}

bool IsRiffChunk(const RiffChunk& chunk, const char* tag) { return memcmp(chunk.Tag, tag, 4) == 0; }
