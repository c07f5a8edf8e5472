// Reading up to a count, and copying a stretch of one file into another.
#include "tools/loop/files/file_bytes.h"

size_t ReadBytesAt(FILE* file, int64_t offset, void* bytes, size_t count) {
  return fseeko(file, offset, SEEK_SET) == 0 ? fread(bytes, 1, count, file) : 0;
}

bool CopyFileBytes(FILE* in, int64_t offset, int64_t count, FILE* out) {
  if (fseeko(in, offset, SEEK_SET) != 0) return false;
  uint8_t block[65536];
  while (count > 0) {
    size_t want = count < static_cast<int64_t>(sizeof block) ? static_cast<size_t>(count) : sizeof block;
    if (fread(block, 1, want, in) != want || fwrite(block, 1, want, out) != want) return false;
    count -= static_cast<int64_t>(want);
  }
  return true;
}
