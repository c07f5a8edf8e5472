// Bytes of a file the loop tool copies or looks into, beyond what the shared file rules read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads up to `count` bytes at `offset`: how many it read.
size_t ReadBytesAt(FILE* file, int64_t offset, void* bytes, size_t count);
// Copies `count` bytes at `offset` of `in` to where `out` stands: true when all of them went.
bool CopyFileBytes(FILE* in, int64_t offset, int64_t count, FILE* out);
