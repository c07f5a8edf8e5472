// Box averaging of spectrum bins into equal-width bands along the bin axis, with the
// remainder of a bin carried from one band into the next.
#pragma once

#include <cstdint>

// Averages `binCount` bins, read `stride` floats apart, into `outCount` bands added onto the
// cleared `out`; `secondBins` into `secondOut` too, in the same walk, when not null.
void AverageBands(const float* bins, const float* secondBins, int32_t stride, int32_t binCount, float* out,
                  float* secondOut, int32_t outCount);
