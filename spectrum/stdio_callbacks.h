// Read, seek and tell over the loader's open file, in the shape the Ogg decoders call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline size_t ReadStoreFile(void* bytes, size_t size, size_t count, void* file) {
  return fread(bytes, size, count, static_cast<FILE*>(file));
}

inline int SeekStoreFile(void* file, int64_t offset, int whence) {
  return fseeko(static_cast<FILE*>(file), offset, whence);
}

inline long TellStoreFile(void* file) { return long(ftello(static_cast<FILE*>(file))); }
