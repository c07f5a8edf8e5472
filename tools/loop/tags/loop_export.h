// Copies of sound files with the loop set in their tags; the audio is copied as it stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/loop/tags/tag_fields.h"
#include "tools/loop/tags/wave_chunks.h"

enum { LOOP_EXPORT_PROBLEM_BYTES = 400 };

// What a copy carries of the loop: the fields that replace every loop field the file had
// (Vorbis comments, or TXXX frames of an ID3v2 tag or a WAVE id3 chunk), and for WAVE a smpl
// loop from SmplStart to SmplStoredEnd as the chunk stores it.
struct LoopTagPlan {
  std::vector<TagField> Fields;
  int64_t SmplStart;
  int64_t SmplStoredEnd;
};

// Writes the chunks of a WAVE file, listed in `list`, to `out` with the plan's smpl loop and
// its fields in an id3 chunk (one is added only for fields to write): 0, or -1 with the reason
// in `problem`.
int ExportWaveLoop(FILE* in, int64_t inBytes, const WaveChunkList& list, FILE* out, const LoopTagPlan& plan,
                   uint32_t sampleRate, char* problem);
// Copies an Ogg, FLAC or MP3 file to `out`, a descriptor opened for reading and writing, with
// the plan's fields in place of its loop fields, every other byte of tags and audio as it
// stands: 0, or -1 with the reason in `problem`.
int ExportTaggedLoop(FILE* in, int64_t inBytes, TagContainer container, int out, const LoopTagPlan& plan,
                     char* problem);
