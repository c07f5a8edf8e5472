// Shared pieces of the sound tests: format blocks, sounds made from test samples, and the
// mixer pulled directly so a test sees exactly which frames it produced.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "media/core/internal/backend_contract.h"
#include "media/core/internal/mixer.h"
#include "media/media.h"
#include "tests/support/wave_writer.h"

// The 18-byte format block of an integer PCM (tag 1) or float (tag 3) sound.
inline std::array<uint8_t, 18> MakeFormatBlock(int tag, int channels, uint32_t rate, int bits) {
  const int blockSize = channels * bits / 8;
  const uint32_t bytesPerSecond = rate * static_cast<uint32_t>(blockSize);
  return {static_cast<uint8_t>(tag),
          static_cast<uint8_t>(tag >> 8),
          static_cast<uint8_t>(channels),
          static_cast<uint8_t>(channels >> 8),
          static_cast<uint8_t>(rate),
          static_cast<uint8_t>(rate >> 8),
          static_cast<uint8_t>(rate >> 16),
          static_cast<uint8_t>(rate >> 24),
          static_cast<uint8_t>(bytesPerSecond),
          static_cast<uint8_t>(bytesPerSecond >> 8),
          static_cast<uint8_t>(bytesPerSecond >> 16),
          static_cast<uint8_t>(bytesPerSecond >> 24),
          static_cast<uint8_t>(blockSize),
          static_cast<uint8_t>(blockSize >> 8),
          static_cast<uint8_t>(bits),
          0,
          0,
          0};
}

inline SoundHandle MakePcmSound(int channels, uint32_t rate, int bits, const std::vector<uint8_t>& bytes) {
  std::array<uint8_t, 18> format = MakeFormatBlock(1, channels, rate, bits);
  return MakeSoundFromSamples(format.data(), bytes.data(), static_cast<int64_t>(bytes.size()), 3);
}

// Pulls `frameCount` stereo frames out of the mixer.
inline std::vector<float> PullMixer(int frameCount) {
  std::vector<float> out(static_cast<size_t>(frameCount) * 2);
  MixSoundOutput(out.data(), frameCount);
  return out;
}

inline int16_t ToPcm16(float sample) { return static_cast<int16_t>(std::lrint(sample * 32768.0f)); }

// The source frame that an index-coded sound played at volume 255 put into mixed frame `i`.
inline int64_t MixedFrameIndex(const std::vector<float>& mixed, size_t i) {
  return DecodeIndexCodedFrame(ToPcm16(mixed[2 * i]), ToPcm16(mixed[2 * i + 1]));
}

// Source frames named by mixed frames [first, first + count).
inline std::vector<int64_t> PlayedFrames(const std::vector<float>& mixed, size_t first, size_t count) {
  std::vector<int64_t> frames;
  for (size_t i = first; i < first + count; ++i) frames.push_back(MixedFrameIndex(mixed, i));
  return frames;
}

// The source frames from..to-1 in order: what a run of uninterrupted playback names.
inline std::vector<int64_t> CountFrames(int64_t from, int64_t to) {
  std::vector<int64_t> frames;
  for (int64_t f = from; f < to; ++f) frames.push_back(f);
  return frames;
}

// Every test starts with an empty sound table at the default output rate and leaves one behind.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAllSounds();
    SetMixerOutputRate(MIXER_DEFAULT_OUTPUT_RATE);
  }
  void TearDown() override { ReleaseAllSounds(); }
};
