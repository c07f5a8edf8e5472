// Sample decoding for the mixer: each stored encoding read as a float in -1..1, and the
// frame mixers built from them for mono, stereo and mixed-down multichannel sounds.
#pragma once

#include <cmath>

#include "base/sample_bytes.h"
#include "media/core/internal/mixer.h"

// Reads one sample. Divisions are by powers of two so 8-, 16- and 24-bit values stay exact.
template <int Encoding>
inline float ReadSample(const uint8_t* p) {
  if constexpr (Encoding == SAMPLE_U8) {
    return static_cast<float>(GetSampleU8(p) - 128) * (1.0f / 128.0f);
  } else if constexpr (Encoding == SAMPLE_S16) {
    return static_cast<float>(GetSampleS16(p)) * (1.0f / 32768.0f);
  } else if constexpr (Encoding == SAMPLE_S24) {
    return static_cast<float>(GetSampleS24(p)) * (1.0f / 8388608.0f);
  } else if constexpr (Encoding == SAMPLE_S32) {
    return static_cast<float>(GetSampleS32(p)) * (1.0f / 2147483648.0f);
  } else {
    float v = GetSampleF32(p);
    if (std::isnan(v)) return 0.0f;  // NaN has no defined level: silence
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  }
}

template <int Encoding, int Bytes>
void MixMonoFrames(const MixerSound&, const uint8_t* source, int64_t frameCount, float gain, float* out) {
  for (int64_t i = 0; i < frameCount; ++i) {
    float v = ReadSample<Encoding>(source + i * Bytes) * gain;
    out[2 * i] += v;
    out[2 * i + 1] += v;
  }
}

template <int Encoding, int Bytes>
void MixStereoFrames(const MixerSound&, const uint8_t* source, int64_t frameCount, float gain, float* out) {
  for (int64_t i = 0; i < frameCount; ++i) {
    out[2 * i] += ReadSample<Encoding>(source + i * 2 * Bytes) * gain;
    out[2 * i + 1] += ReadSample<Encoding>(source + i * 2 * Bytes + Bytes) * gain;
  }
}

template <int Encoding, int Bytes>
void MixDownmixedFrames(const MixerSound& sound, const uint8_t* source, int64_t frameCount, float gain,
                        float* out) {
  const int channels = sound.Channels;
  for (int64_t i = 0; i < frameCount; ++i) {
    const uint8_t* frame = source + i * sound.BlockSize;
    float left = 0.0f;
    float right = 0.0f;
    for (int c = 0; c < channels; ++c) {
      float v = ReadSample<Encoding>(frame + c * Bytes);
      left += v * sound.DownmixLeft[c];
      right += v * sound.DownmixRight[c];
    }
    out[2 * i] += left * gain;
    out[2 * i + 1] += right * gain;
  }
}

// The resampler's weighted sum over a window of frames, with the frame mixer bound at compile time.
template <MixFramesFunction Mix>
void FilterFrames(const MixerSound& sound, const uint8_t* first, const float* weights, int taps,
                  float* frame) {
  for (int t = 0; t < taps; ++t) Mix(sound, first + t * sound.BlockSize, 1, weights[t], frame);
}
