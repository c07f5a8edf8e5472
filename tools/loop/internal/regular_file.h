// The sound files the loop tool reads: regular files only, never waited for.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens the regular file at `path` for reading, its size in `fileBytes`; null for anything
// else (missing, unreadable, a directory, a FIFO or a device).
FILE* OpenRegularFile(const char* path, int64_t* fileBytes);
