// Loudness of the kit volume: 5000 x log10(v / 255) hundredths of a decibel, truncated toward
// zero and held at -100 dB, turned into the factor that scales the samples.
#include "media/core/internal/loudness.h"

#include <cmath>

// Volumes above the kit's 255 are held there: the kit never amplifies.
int ComputeVolumeAttenuation(int volume) {
  if (volume <= 0) return VOLUME_ATTENUATION_FLOOR;
  if (volume > 255) volume = 255;
  double hundredths = 5000.0 * std::log10(volume / 255.0);
  if (hundredths < VOLUME_ATTENUATION_FLOOR) return VOLUME_ATTENUATION_FLOOR;
  return static_cast<int>(std::trunc(hundredths));
}

float ComputeVolumeAmplitude(int volume) {
  int attenuation = ComputeVolumeAttenuation(volume);
  return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}
