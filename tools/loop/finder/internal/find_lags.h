// The loop lengths, in analysis frames, that a whole-file search looks at closely.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loop/finder/loop_finder.h"

// The lags from `minLag` to `maxLag` at which frames match best across the whole file, each the
// best within `radius` of itself, with their next neighbours; all of them when they are few.
void SelectLoopLags(const FindFeatures* features, int64_t minLag, int64_t maxLag, int64_t radius, int threads,
                    std::vector<int64_t>* lags);
