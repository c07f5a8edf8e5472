// Sums over runs of samples that the seam measure takes at every point of a search, in vector
// lanes: a sum of doubles summed in one chain waits for each addition before the next.
#pragma once

#include <cstdint>

// The sum of (a[i] - b[i])^2 over `count` samples, each term in double precision, summed in
// interleaved parts.
double SumSquaredDifferences(const float* a, const float* b, int64_t count);
// Over `count` samples, with x the step a[i] - a[i - stride] and y the same of b: the sum of
// (x - y)^2 in `difference` and of x^2 + y^2 in `energy`, likewise.
void SumStepDifferences(const float* a, const float* b, int64_t stride, int64_t count, double* difference,
                        double* energy);
