// Sums over runs of samples that the seam measure takes at every point of a search, in vector
// lanes: a sum of doubles summed in one chain waits for each addition before the next.
#pragma once

#include <cstdint>

// The sum of (a[i] - b[i])^2 over `count` samples, each term in double precision, summed in
// interleaved parts.
double SumSquaredDifferences(const float* a, const float* b, int64_t count);
