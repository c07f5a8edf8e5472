// Sample stores made in memory for the band analysis tests.
#include "tests/spectrum/band_test_stores.h"
#include "spectrum/store/internal/add_sample_store.h"

#include <cstdlib>
#include <cstring>
#include <random>

// A fixture that overrides this must call it, or its stores outlive the test.
void BandStoreTest::TearDown() {
  for (SampleStoreHandle store : stores_) ReleaseSampleStore(store);
}

SampleStoreHandle BandStoreTest::MakeStore(uint16_t channels, uint16_t bitsPerSample,
                                           const std::vector<uint8_t>& bytes) {
  // The extra byte keeps the request above zero for an empty store, where malloc may return null.
  uint8_t* data = static_cast<uint8_t*>(malloc(bytes.size() + 1));
  if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
  SampleStoreHandle store = AddSampleStore(WAVE_FORMAT_TAG_PCM, channels, 44100, bitsPerSample, data,
                                           static_cast<int64_t>(bytes.size()));
  // A fatal assertion cannot be used in a function that returns a value, so the test continues
  // after a failure here.
  EXPECT_GE(store, 0);
  stores_.push_back(store);
  return store;
}

SampleStoreHandle BandStoreTest::MakeStore16(uint16_t channels, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); i++) {
    // Low byte first: -2 is FFFE and is stored as FE, FF.
    bytes[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]));
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  return MakeStore(channels, 16, bytes);
}

SampleStoreHandle BandStoreTest::MakeStoreWide(uint16_t channels, uint16_t bitsPerSample,
                                               const std::vector<int32_t>& samples) {
  // Three bytes per sample drop the top byte, which for values in 24-bit range only repeats the
  // sign.
  size_t width = bitsPerSample / 8u;
  std::vector<uint8_t> bytes(samples.size() * width);
  for (size_t i = 0; i < samples.size(); i++)
    for (size_t b = 0; b < width; b++)
      bytes[i * width + b] = static_cast<uint8_t>(static_cast<uint32_t>(samples[i]) >> (8 * b));
  return MakeStore(channels, bitsPerSample, bytes);
}

std::vector<int16_t> RandomSamples16(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  // The generator's sequence is fixed by the standard but the distribution's mapping is not, so
  // values can differ between standard libraries.
  std::uniform_int_distribution<int32_t> value(-32768, 32767);
  std::vector<int16_t> samples(count);
  for (int16_t& s : samples) s = static_cast<int16_t>(value(random));
  return samples;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // Comparing bytes lets identical NaNs match, and the empty check keeps possibly null pointers
  // away from memcmp.
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}
