// The spectral flux, summed four bins at a time in vector lanes, so that the sum is not one
// chain of additions each waiting for the last (a compiler may not reorder a sum of floats).
#include "tools/loop/finder/internal/spectral_flux.h"

#include <cstring>

namespace {

typedef float FluxLanes __attribute__((vector_size(16)));

}  // namespace

float SumSpectralRises(const float* magnitudes, float* previous, int bins) {
  enum { LANES = sizeof(FluxLanes) / sizeof(float) };
  const FluxLanes none = {};
  FluxLanes sums = none;
  int k = 0;
  for (; k + LANES <= bins; k += LANES) {
    FluxLanes now, before;
    memcpy(&now, magnitudes + k, sizeof now);
    memcpy(&before, previous + k, sizeof before);
    FluxLanes rise = now - before;
    sums += rise > none ? rise : none;
    memcpy(previous + k, &now, sizeof now);
  }
  float sum = 0;
  for (int j = 0; j < LANES; j++) sum += sums[j];
  for (; k < bins; k++) {
    float rise = magnitudes[k] - previous[k];
    sum += rise > 0 ? rise : 0.0f;
    previous[k] = magnitudes[k];
  }
  return sum;
}
