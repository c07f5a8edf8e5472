// Walking the chunks of a RIFF or RF64 WAVE file: fourcc and size, odd sizes padded, RF64's
// 64-bit data size taken from its ds64 chunk, and no size trusted past the end of the file.
// The loader and the loop tool answer a few damaged files differently; the options keep each
// one's answers.
#pragma once

#include <cstdint>
#include <cstdio>

enum RiffWalkOptions {
  RIFF_WALK_TO_FILE_END = 1,      // walk on to the end of the file, past the size the RIFF form states
  RIFF_WALK_FIRST_DS64 = 2,       // only the first ds64 chunk counts (else each one replaces the last)
  RIFF_WALK_DS64_FIRST_DATA = 4,  // only an RF64 form's first data chunk takes the ds64 size, whatever
                                  // its own says (else each data chunk sized 0xFFFFFFFF does)
  // The loader's walk, which the loop tool's copy follows so that it keeps every chunk played.
  RIFF_WALK_AS_LOADER = RIFF_WALK_TO_FILE_END | RIFF_WALK_FIRST_DS64 | RIFF_WALK_DS64_FIRST_DATA,
};

struct RiffChunk {
  char Tag[4];
  int64_t Offset;  // of the chunk's 8-byte header
  int64_t Size;    // of the body, without the pad byte
};

struct RiffWalk {
  FILE* File;
  int64_t FileBytes;
  int Options;
  bool Rf64;
  bool Truncated;         // the last chunk given runs past the end of the file
  int64_t Ds64DataBytes;  // an RF64 form's data size from its ds64 chunk so far, -1 for none
  int64_t FormEnd;
  int64_t Offset;     // of the next chunk's header
  bool SeenRf64Data;  // an RF64 form's first data chunk has been given
};

// Reads the form header of `file` (`fileBytes` long) and readies the walk over the chunks after
// the form type: 0, or -1 when the file is no RIFF or RF64 WAVE form.
int BeginRiffWalk(FILE* file, int64_t fileBytes, int options, RiffWalk* walk);
// The next chunk: 1 with the chunk, 0 once the walk has ended (at the form's or file's end, or
// after a truncated chunk), -1 when the file could not be read.
int NextRiffChunk(RiffWalk* walk, RiffChunk* chunk);
bool IsRiffChunk(const RiffChunk& chunk, const char* tag);
