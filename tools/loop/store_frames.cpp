// Sample values of a store, converted from its integer or float format.
#include "tools/loop/internal/store_frames.h"

#include <cmath>
#include <cstring>

// Turns stored samples into fractions of full scale, one at a time, averaged to mono or
// interleaved. This reader checks no bounds, so the two range readers below test each frame first
// and give silence outside the store.
double ReadStoreSample(const SampleStore* store, int64_t frame, int channel) {
  const uint8_t* at = store->Samples + frame * store->BlockSize + channel * (store->BitsPerSample / 8);
  if (store->FormatTag == WAVE_FORMAT_TAG_FLOAT) {
    float value;
    memcpy(&value, at, sizeof value);
    // A NaN or infinity would spread through every sum it enters, so it reads as silence.
    return std::isfinite(value) ? double(value) : 0.0;
  }
  switch (store->BitsPerSample) {
    case 8: return (int(at[0]) - 128) / 128.0;
    case 16: return int16_t(uint16_t(at[0] | at[1] << 8)) / 32768.0;
    case 24:
      // The three bytes fill the top of the word, so the sign lands in bit 31: 00 00 80 gives
      // -1.0.
      return int32_t(uint32_t(at[0]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 24) / 2147483648.0;
    default:
      return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24) /
             2147483648.0;
  }
}

void ReadStoreMono(const SampleStore* store, int64_t from, int64_t count, float* mono) {
  double scale = 1.0 / store->Channels;
  for (int64_t i = 0; i < count; i++) {
    int64_t frame = from + i;
    double sum = 0;
    if (frame >= 0 && frame < store->FrameCount)
      for (int c = 0; c < store->Channels; c++) sum += ReadStoreSample(store, frame, c);
    mono[i] = float(sum * scale);
  }
}

// `frames` must hold `count` x Channels floats; `from` may be negative.
void ReadStoreFrames(const SampleStore* store, int64_t from, int64_t count, float* frames) {
  for (int64_t i = 0; i < count; i++) {
    int64_t frame = from + i;
    bool inside = frame >= 0 && frame < store->FrameCount;
    for (int c = 0; c < store->Channels; c++)
      frames[i * store->Channels + c] = inside ? float(ReadStoreSample(store, frame, c)) : 0.0f;
  }
}
