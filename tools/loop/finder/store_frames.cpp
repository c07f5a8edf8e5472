// Sample values of a store, converted from its integer or float format; for a store read in
// stretches, once the stretch is decoded.
#include "tools/loop/finder/store_frames.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/sample_bytes.h"
#include "spectrum/store/sample_stretches.h"

namespace {

// Turns a failed decode into an exception, so the readers below can return plain values and have
// no error code to pass on. Each of them calls this before it touches `Samples`.
void PrepareFrames(const SampleStore* store, int64_t from, int64_t count) {
  if (PrepareSampleStoreFrames(store, from, count) != 0)
    throw std::runtime_error("its samples could not be decoded again");
}

// The sample, its frame decoded.
double GetSample(const SampleStore* store, int64_t frame, int channel) {
  // Frames are interleaved: `BlockSize` steps from frame to frame and the sample width from
  // channel to channel. With 4-byte blocks of two 16-bit channels, channel 1 of frame 10 is at
  // byte 10 * 4 + 2 = 42.
  const uint8_t* at = store->Samples + frame * store->BlockSize + channel * (store->BitsPerSample / 8);
  if (store->FormatTag == WAVE_FORMAT_TAG_FLOAT) {
    float value = GetSampleF32(at);
    // A NaN or infinity counts as silence, since a single one would spoil every sum it entered.
    return std::isfinite(value) ? static_cast<double>(value) : 0.0;
  }
  switch (store->BitsPerSample) {
    // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives 127/128; the
    // wider formats are signed and need no offset.
    case 8: return (GetSampleU8(at) - 128) / 128.0;
    case 16: return GetSampleS16(at) / 32768.0;
    case 24: return GetSampleS24(at) / 8388608.0;
    default: return GetSampleS32(at) / 2147483648.0;
  }
}

}  // namespace

double ReadStoreSample(const SampleStore* store, int64_t frame, int channel) {
  PrepareFrames(store, frame, 1);
  return GetSample(store, frame, channel);
}

void ReadStoreMono(const SampleStore* store, int64_t from, int64_t count, float* mono) {
  PrepareFrames(store, from, count);
  int channels = store->Channels;
  // The mix is the mean of the channels, not their sum, so that it stays within the full scale of
  // one channel.
  float scale = 1.0f / static_cast<float>(channels);
  // [lo, hi) is the part of `mono` that the store covers. With from = -3, count = 10 and 5 frames
  // in the store, lo = 3 and hi = 8: three zeros, frames 0 to 4, two zeros. A range wholly outside
  // gives lo == hi, so the loops below read nothing.
  int64_t lo = std::clamp<int64_t>(-from, 0, count),
          hi = std::clamp<int64_t>(store->FrameCount - from, lo, count);
  std::fill(mono, mono + lo, 0.0f);
  std::fill(mono + hi, mono + count, 0.0f);
  const uint8_t* at = store->Samples + (from + lo) * store->BlockSize;
  // The two formats the decoders give most, without a conversion call per sample.
  if (store->FormatTag == WAVE_FORMAT_TAG_PCM && store->BitsPerSample == 16) {
    for (int64_t i = lo; i < hi; i++, at += store->BlockSize) {
      int32_t sum = 0;
      for (int c = 0; c < channels; c++) sum += GetSampleS16(at + 2 * c);
      mono[i] = static_cast<float>(sum) * scale / 32768.0f;
    }
  } else if (store->FormatTag == WAVE_FORMAT_TAG_FLOAT && store->BitsPerSample == 32) {
    for (int64_t i = lo; i < hi; i++, at += store->BlockSize) {
      float sum = 0;
      for (int c = 0; c < channels; c++) {
        // This loop bypasses `GetSample`, so it repeats the test for values that are not finite.
        float value = GetSampleF32(at + 4 * c);
        sum += std::isfinite(value) ? value : 0.0f;
      }
      mono[i] = sum * scale;
    }
  } else {
    for (int64_t i = lo; i < hi; i++) {
      double sum = 0;
      for (int c = 0; c < channels; c++) sum += GetSample(store, from + i, c);
      mono[i] = static_cast<float>(sum) * scale;
    }
  }
}

// Tests each frame against the store instead of clamping the range first as `ReadStoreMono` does;
// the frames outside it become zeros in every channel.
void ReadStoreFrames(const SampleStore* store, int64_t from, int64_t count, float* frames) {
  PrepareFrames(store, from, count);
  for (int64_t i = 0; i < count; i++) {
    int64_t frame = from + i;
    bool inside = frame >= 0 && frame < store->FrameCount;
    for (int c = 0; c < store->Channels; c++)
      frames[i * store->Channels + c] = inside ? static_cast<float>(GetSample(store, frame, c)) : 0.0f;
  }
}
