// Box averaging of bins into bands: band k covers [k w, (k + 1) w) of the bin axis with
// w = binCount / outCount, and each bin counts by its overlap. Every step is in single
// precision, in a fixed order, so the result is the same on every build.
#include "spectrum/internal/band_averaging.h"

#include <cstddef>

namespace {

const float kBandEpsilon = 1e-7f;

}  // namespace

void AverageBands(const float* bins, const float* secondBins, int32_t stride, int32_t binCount, float* out,
                  float* secondOut, int32_t outCount) {
  if (outCount <= 0) return;
  float w = static_cast<float>(binCount) / static_cast<float>(outCount);
  int32_t next = 0;
  float u = 0.0f;
  float secondU = 0.0f;
  float rest = 0.0f;
  for (int32_t k = 0; k < outCount; k++) {
    float sum = out[k];
    float secondSum = secondOut != nullptr ? secondOut[k] : 0.0f;
    float v = w;
    if (w > kBandEpsilon) {
      do {
        // A remainder below epsilon is not dropped: it is added into the new bin's share.
        if (rest < kBandEpsilon) {
          // The rounded w can reach one bin past the last; that bin counts as 0.
          bool inside = next < binCount;
          u = inside ? bins[static_cast<size_t>(next) * static_cast<size_t>(stride)] : 0.0f;
          if (secondBins != nullptr)
            secondU = inside ? secondBins[static_cast<size_t>(next) * static_cast<size_t>(stride)] : 0.0f;
          next++;
          rest = rest + 1.0f;
        }
        if (v < rest) {
          sum = v * u + sum;
          secondSum = v * secondU + secondSum;
          rest = rest - v;
          break;
        }
        sum = rest * u + sum;
        secondSum = rest * secondU + secondSum;
        v = v - rest;
        rest = 0.0f;
      } while (v > kBandEpsilon);
    }
    out[k] = sum / w;
    if (secondOut != nullptr) secondOut[k] = secondSum / w;
  }
}
