// What `find` prints for a file: a table for people, or JSON for scripts and front ends.
#pragma once

#include <string>
#include <vector>

#include "tools/loop/finder/loop_finder.h"

// The seam mismatch in decibels, or NaN for a wrap as clean as the file's own continuation
// (or a join no worse than the file's own steps) and for one nothing could judge.
double GetSeamDecibels(const SeamMismatch* seam);
// The seam figure in a word or two: "-23.1 dB"; "exact" for a wrap the music around it cannot
// tell from the file going on; "clean" for a join that predicts no worse than the file's own
// frames; "unjudged" where the sound is too short either side to judge.
std::string FormatSeamFigure(const SeamMismatch* seam);
// What the figure rests on, as the table and JSON name it: "both", "after", "before", "join".
const char* GetSeamEvidenceName(SeamEvidence evidence);
void FormatFindTable(const char* path, uint32_t sampleRate, int64_t frameCount,
                     const std::vector<LoopCandidate>& candidates, std::string* out);
// One JSON array of the candidates, in rank order.
void FormatFindJson(uint32_t sampleRate, const std::vector<LoopCandidate>& candidates, std::string* out);
