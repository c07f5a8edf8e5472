// How smoothly a loop's end runs into its start at the level of the finder's features, for
// loops that have no music after the end nor before the start to be compared with.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loop/finder/loop_finder.h"

// The file's own steps across its beats (every analysis frame where no steady beat was found),
// sorted: what a join is set against.
void MeasureBeatSteps(const FindFeatures* features, std::vector<double>* steps);
// The share of those steps no smaller than the step from the frames before analysis frame
// `end` to those from `start`: about a half for a join like the file's own beats, near 0 for
// one that no beat of the file comes close to.
double ScoreFeatureJoin(const FindFeatures* features, const std::vector<double>& steps, int64_t start,
                        int64_t end);
