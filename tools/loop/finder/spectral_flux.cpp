// The spectral flux, summed in as many parts as a vector register holds floats, so that the
// sum is not one chain of additions each waiting for the last.
#include "tools/loop/finder/internal/spectral_flux.h"

float SumSpectralRises(const float* magnitudes, float* previous, int bins) {
  enum { PARTS = 8 };
  float parts[PARTS] = {};
  int k = 0;
  for (; k + PARTS <= bins; k += PARTS)
    for (int j = 0; j < PARTS; j++) {
      float rise = magnitudes[k + j] - previous[k + j];
      parts[j] += rise > 0 ? rise : 0.0f;
      previous[k + j] = magnitudes[k + j];
    }
  for (int j = 0; k < bins; k++, j++) {
    float rise = magnitudes[k] - previous[k];
    parts[j] += rise > 0 ? rise : 0.0f;
    previous[k] = magnitudes[k];
  }
  float sum = 0;
  for (float part : parts) sum += part;
  return sum;
}
