// Sample stores made in memory for the band analysis tests, released after each test, and
// the small comparisons those tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "spectrum/store/sample_store.h"

// Keeps every store a test makes and releases them when it ends.
class BandStoreTest : public ::testing::Test {
 protected:
  void TearDown() override;
  SampleStoreHandle MakeStore(uint16_t channels, uint16_t bitsPerSample, const std::vector<uint8_t>& bytes);
  SampleStoreHandle MakeStore16(uint16_t channels, const std::vector<int16_t>& samples);
  // Integer samples of 24 or 32 bits, little-endian; 24-bit values are cut to their low 3 bytes.
  SampleStoreHandle MakeStoreWide(uint16_t channels, uint16_t bitsPerSample,
                                  const std::vector<int32_t>& samples);
  std::vector<SampleStoreHandle> stores_;
};

// `count` 16-bit samples, uniformly random over the whole range, the same for a given seed.
std::vector<int16_t> RandomSamples16(size_t count, uint32_t seed);

// True when both arrays hold the same bit patterns (so -0 and +0 differ).
bool SameBits(const std::vector<float>& a, const std::vector<float>& b);
