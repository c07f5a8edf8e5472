// Walking the chunks of a WAVE file: fourcc and size, odd sizes padded, RF64's 64-bit data
// size taken from its ds64 chunk, and the walk ended where the form or the file ends.
#include "tools/loop/internal/wave_chunks.h"

#include <cstring>

uint32_t GetLittle32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutLittle32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes[i] = uint8_t(value >> (8 * i));
}

bool ReadWaveBytes(FILE* file, int64_t offset, void* bytes, size_t count) {
  return fseeko(file, offset, SEEK_SET) == 0 && fread(bytes, 1, count, file) == count;
}

bool IsWaveChunk(const WaveChunk& chunk, const char* tag) { return memcmp(chunk.Tag, tag, 4) == 0; }

int ListWaveChunks(FILE* file, int64_t fileBytes, WaveChunkList* list) {
  uint8_t header[12];
  list->Chunks.clear();
  list->Truncated = false;
  if (fileBytes < 12 || !ReadWaveBytes(file, 0, header, sizeof header) || memcmp(header + 8, "WAVE", 4) != 0)
    return -1;
  list->Rf64 = memcmp(header, "RF64", 4) == 0;
  if (!list->Rf64 && memcmp(header, "RIFF", 4) != 0) return -1;
  // A RIFF form may be followed by bytes of no chunk; an RF64 form's size is in its ds64.
  int64_t formEnd = 8 + int64_t(GetLittle32(header + 4));
  if (list->Rf64 || formEnd > fileBytes || formEnd < 12) formEnd = fileBytes;
  int64_t ds64DataBytes = -1;
  int64_t offset = 12;
  while (offset <= formEnd - 8) {
    uint8_t bytes[16];
    if (!ReadWaveBytes(file, offset, bytes, 8)) return -1;
    WaveChunk chunk;
    memcpy(chunk.Tag, bytes, 4);
    chunk.Offset = offset;
    chunk.Size = GetLittle32(bytes + 4);
    if (list->Rf64 && IsWaveChunk(chunk, "ds64") && chunk.Size >= 16 &&
        ReadWaveBytes(file, offset + 8, bytes, 16)) {
      uint64_t dataBytes = uint64_t(GetLittle32(bytes + 8)) | uint64_t(GetLittle32(bytes + 12)) << 32;
      ds64DataBytes = dataBytes > uint64_t(fileBytes) ? fileBytes : int64_t(dataBytes);
    }
    if (list->Rf64 && IsWaveChunk(chunk, "data") && chunk.Size == 0xffffffff && ds64DataBytes >= 0)
      chunk.Size = ds64DataBytes;
    list->Chunks.push_back(chunk);
    int64_t next = offset + 8 + chunk.Size + (chunk.Size & 1);
    if (offset + 8 + chunk.Size > fileBytes) {
      list->Truncated = true;
      break;
    }
    offset = next;
  }
  return 0;
}
