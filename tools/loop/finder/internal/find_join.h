// How smoothly a loop's end runs into its start at the level of the finder's features, for
// loops that have no music after the end nor before the start to be compared with.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loop/finder/loop_finder.h"

// The file's own steps across its beats (every analysis frame where no steady beat was found),
// sorted: what a join is set against.
void MeasureBeatSteps(const FindFeatures* features, std::vector<double>* steps);
// How the step from the frames before analysis frame `end` to those from `start` compares with
// the file's great steps (its bar lines, where chords change): 1 for a join no rougher than
// kRoughJoin times the tenth greatest share of them, falling to 0 at twice that, where no bar
// line of the file comes close.
double ScoreFeatureJoin(const FindFeatures* features, const std::vector<double>& steps, int64_t start,
                        int64_t end);
