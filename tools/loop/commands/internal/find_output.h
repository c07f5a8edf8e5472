// What `find` prints for a file: a table for people, or JSON for scripts and front ends.
#pragma once

#include <string>
#include <vector>

#include "tools/loop/finder/loop_finder.h"

// The seam mismatch in decibels, or NaN for a wrap as clean as the file's own continuation.
double GetSeamDecibels(const SeamMismatch* seam);
void FormatFindTable(const char* path, uint32_t sampleRate, int64_t frameCount,
                     const std::vector<LoopCandidate>& candidates, std::string* out);
// One JSON array of the candidates, in rank order.
void FormatFindJson(uint32_t sampleRate, const std::vector<LoopCandidate>& candidates, std::string* out);
