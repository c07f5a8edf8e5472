// Loudness of the kit volume: the attenuation in hundredths of a decibel that a kit volume
// 0..255 stands for, and the amplitude factor the mixer applies for it.
#pragma once

constexpr int VOLUME_ATTENUATION_FLOOR = -10000;  // hundredths of a decibel: -100 dB

// Attenuation in hundredths of a decibel for kit volume `volume` (0 or below: the floor).
int ComputeVolumeAttenuation(int volume);
// Amplitude factor 10^(A / 2000) for kit volume `volume`.
float ComputeVolumeAmplitude(int volume);
