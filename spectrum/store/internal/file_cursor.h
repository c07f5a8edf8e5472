// A reading position of one decoder instance over the loader's file descriptor.
#pragma once

#include <cstdint>

struct FileCursor {
  int Fd;
  int64_t Position;
  int64_t FileBytes;
};

// Reads at the cursor and moves it on: the bytes read, 0 at the end, -1 on an error.
int64_t ReadFileCursor(FileCursor* cursor, void* bytes, int64_t count);
// Moves the cursor as fseek would (SEEK_END from the file's size): 0, or -1.
int SeekFileCursor(FileCursor* cursor, int64_t offset, int whence);
