// Opening a file that we only ever read to its end: regular files only, and never waited for,
// so that a FIFO, a device or a directory of that name is refused before a byte is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum {
  REGULAR_FILE_FAILED = -1,       // the open failed: errno says why
  REGULAR_FILE_NOT_REGULAR = -2,  // a directory, a FIFO, a socket or a device
};

// Opens `path` for reading: a descriptor (close-on-exec, reads that block as for any regular
// file) with the file's size in `fileBytes`, or one of the codes above.
int OpenRegularFile(const char* path, int64_t* fileBytes);
// The same as a stream; null for anything but a readable regular file.
FILE* OpenRegularFileStream(const char* path, int64_t* fileBytes);
// Reads `count` bytes at `offset`: true when all of them came.
bool ReadFileBytesAt(FILE* file, int64_t offset, void* bytes, size_t count);
