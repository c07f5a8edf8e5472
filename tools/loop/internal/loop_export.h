// Copies of sound files with the loop set in their tags; the audio is copied as it stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/loop/internal/wave_chunks.h"

enum { LOOP_EXPORT_PROBLEM_BYTES = 200 };

// Writes the chunks of a WAVE file, listed in `list`, to `out` with a smpl loop
// [startFrame, endFrame) and the loop tags in an id3 chunk: 0, or -1 with the reason in `problem`.
int ExportWaveLoop(FILE* in, int64_t inBytes, const WaveChunkList& list, FILE* out, int64_t startFrame,
                   int64_t endFrame, uint32_t sampleRate, char* problem);
// Stream-copies an Ogg, FLAC or MP3 file to `outPath` with LOOPSTART and LOOPLENGTH set: 0,
// or -1 with the reason in `problem`.
int ExportMediaLoop(const char* inPath, const std::string& outPath, int64_t startFrame, int64_t endFrame,
                    char* problem);
