// Known answers of the band analysis: tones and constants with exact or near-exact spectra,
// the sample loading rules, the two output modes and the band counts N/2 and N.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spectrum/band_spectrum.h"
#include "spectrum/store/internal/add_sample_store.h"
#include "tests/spectrum/band_test_stores.h"

namespace {

using BandKnownAnswerTest = BandStoreTest;

const double kPi = 3.14159265358979323846;

std::vector<float> Bins(SampleStoreHandle store, int32_t channel, int32_t size) {
  std::vector<float> bins(size / 2, -1.0f);
  EXPECT_EQ(GetBandSpectrum(store, channel, 0, size, bins.data(), nullptr, size / 2), 0);
  return bins;
}

// A cosine of amplitude A on bin k gives A in bin k and only rounding noise elsewhere.
TEST_F(BandKnownAnswerTest, CosineOnABinGivesItsAmplitude) {
  struct Case {
    int32_t bin;
    double amplitude;
  } cases[] = {{1, 0.5}, {100, 0.25}, {1000, 0.9}, {2047, 0.125}};
  for (const Case& c : cases) {
    std::vector<int16_t> samples(4096);
    for (int32_t n = 0; n < 4096; n++)
      samples[n] =
          static_cast<int16_t>(std::lround(c.amplitude * 32767.0 * std::cos(2.0 * kPi * c.bin * n / 4096.0)));
    std::vector<float> bins = Bins(MakeStore16(1, samples), 0, 4096);
    for (int32_t k = 0; k < 2048; k++) {
      double expected = k == c.bin ? c.amplitude * 32767.0 / 32768.0 : 0.0;
      EXPECT_NEAR(bins[k], expected, 2e-5) << "tone on bin " << c.bin << ", bin " << k;
    }
  }
}

// A constant d gives exactly 2d in bin 0 and exact zeros elsewhere; 8-bit silence is 127,
// so 128 is a constant of 1/128.
TEST_F(BandKnownAnswerTest, ConstantsGiveTwiceTheirValueInBinZero) {
  struct Case {
    uint16_t bits;
    int32_t sample;
    float binZero;
  } cases[] = {{16, 1000, 2000.0f / 32768.0f},
               {16, -3, 6.0f / 32768.0f},
               {8, 128, 0.015625f},
               {8, 127, 0.0f},
               {8, 0, 254.0f / 128.0f}};
  for (const Case& c : cases) {
    SampleStoreHandle store =
        c.bits == 16 ? MakeStore16(1, std::vector<int16_t>(4096, static_cast<int16_t>(c.sample)))
                     : MakeStore(1, 8, std::vector<uint8_t>(4096, static_cast<uint8_t>(c.sample)));
    std::vector<float> bins = Bins(store, -1, 4096);
    EXPECT_EQ(bins[0], c.binZero) << c.bits << "-bit " << c.sample;
    for (int32_t k = 1; k < 2048; k++)
      ASSERT_EQ(bins[k], 0.0f) << c.bits << "-bit " << c.sample << " bin " << k;
  }
}

// Mixing averages channels 0 and 1 only; opposite channels cancel exactly.
TEST_F(BandKnownAnswerTest, MixUsesTheFirstTwoChannels) {
  std::vector<int16_t> opposite = RandomSamples16(4096 * 2, 21);
  for (size_t n = 0; n < 4096; n++) {
    opposite[2 * n] = std::max<int16_t>(opposite[2 * n], -32767);
    opposite[2 * n + 1] = static_cast<int16_t>(-opposite[2 * n]);
  }
  for (float bin : Bins(MakeStore16(2, opposite), -1, 4096)) ASSERT_EQ(bin, 0.0f);

  // Three channels, the third loud: the mix of left = right = 1000 is a constant 1000/32768.
  std::vector<int16_t> three(4096 * 3);
  for (size_t n = 0; n < 4096; n++) {
    three[3 * n] = 1000;
    three[3 * n + 1] = 1000;
    three[3 * n + 2] = static_cast<int16_t>(n * 97);
  }
  std::vector<float> bins = Bins(MakeStore16(3, three), -1, 4096);
  EXPECT_EQ(bins[0], 2000.0f / 32768.0f);
  for (int32_t k = 1; k < 2048; k++) ASSERT_EQ(bins[k], 0.0f) << "bin " << k;
}

// 24- and 32-bit integer samples scale to [-1, 1) and mix as the sum of the first two
// channels halved in single precision; a float store is not read as integers.
TEST_F(BandKnownAnswerTest, WideIntegerConstantsGiveTwiceTheirValueInBinZero) {
  struct Case {
    uint16_t bits;
    uint16_t channels;
    int32_t left;
    int32_t right;
    float binZero;
  } cases[] = {{24, 1, -8388608, 0, 2.0f},
               {24, 1, 1, 0, 2.0f / 8388608.0f},
               {24, 2, 8388607, -8388608, 1.0f / 8388608.0f},  // the sum -1, halved
               {24, 2, 4194304, 4194304, 1.0f},
               {32, 1, INT32_MIN, 0, 2.0f},
               {32, 1, 1, 0, 2.0f / 2147483648.0f},
               {32, 2, INT32_MAX, INT32_MAX, 2.0f},  // 2^31 - 1 rounds up to 2^31 in single
               {32, 2, INT32_MAX, INT32_MIN, 0.0f}};
  for (const Case& c : cases) {
    std::vector<int32_t> samples;
    for (int32_t n = 0; n < 4096; n++) {
      samples.push_back(c.left);
      if (c.channels == 2) samples.push_back(c.right);
    }
    std::vector<float> bins = Bins(MakeStoreWide(c.channels, c.bits, samples), -1, 4096);
    EXPECT_EQ(bins[0], c.binZero) << c.bits << "-bit " << c.left << ", " << c.right;
    for (int32_t k = 1; k < 2048; k++)
      ASSERT_EQ(bins[k], 0.0f) << c.bits << "-bit " << c.left << " bin " << k;
  }

  std::vector<uint8_t> floats(static_cast<size_t>(4096) * 8, 0);
  for (size_t i = 0; i < floats.size(); i += 4) floats[i + 3] = 0x3F;  // 0.5 as a float
  uint8_t* data = static_cast<uint8_t*>(malloc(floats.size()));
  memcpy(data, floats.data(), floats.size());
  SampleStoreHandle floatStore =
      AddSampleStore(WAVE_FORMAT_TAG_FLOAT, 2, 44100, 32, data, static_cast<int64_t>(floats.size()));
  ASSERT_GE(floatStore, 0);
  stores_.push_back(floatStore);
  EXPECT_EQ(Bins(floatStore, -1, 4096), std::vector<float>(2048, 0.0f));
}

// outCount N/2 gives the bins themselves, N gives each bin twice, and two-output mode gives
// the real and imaginary parts whose length is the magnitude.
TEST_F(BandKnownAnswerTest, BandCountsAndOutputModesAgree) {
  SampleStoreHandle store = MakeStore16(2, RandomSamples16(1024 * 2, 8));
  std::vector<float> bins = Bins(store, -1, 1024);
  std::vector<float> twice(1024);
  ASSERT_EQ(GetBandSpectrum(store, -1, 0, 1024, twice.data(), nullptr, 1024), 0);
  std::vector<float> re(512), im(512);
  ASSERT_EQ(GetBandSpectrum(store, -1, 0, 1024, re.data(), im.data(), 512), 0);
  for (int32_t k = 0; k < 512; k++) {
    EXPECT_EQ(twice[2 * k], bins[k]) << k;
    EXPECT_EQ(twice[2 * k + 1], bins[k]) << k;
    float magnitude = std::sqrt(im[k] * im[k] + re[k] * re[k]);
    EXPECT_EQ(magnitude, bins[k]) << k;
  }
  // Banded two-output mode averages the parts themselves, over the same bins.
  std::vector<float> bandRe(4), bandIm(4);
  ASSERT_EQ(GetBandSpectrum(store, -1, 0, 1024, bandRe.data(), bandIm.data(), 4), 0);
  for (int32_t band = 0; band < 4; band++) {
    double sumRe = 0.0, sumIm = 0.0;
    for (int32_t k = band * 128; k < (band + 1) * 128; k++) {
      sumRe += re[k];
      sumIm += im[k];
    }
    EXPECT_NEAR(bandRe[band], sumRe / 128.0, 1e-6) << band;
    EXPECT_NEAR(bandIm[band], sumIm / 128.0, 1e-6) << band;
  }
}

// Calls with the same arguments give the same bits, the first one making the work block and
// the later ones reusing it, also with another size used in between.
TEST_F(BandKnownAnswerTest, RepeatedCallsAreBitIdentical) {
  SampleStoreHandle store = MakeStore16(2, RandomSamples16(8192 * 2, 4));
  ReleaseFftWorkBuffers();
  std::vector<float> first(10), again(10), other(10), last(10);
  ASSERT_EQ(GetBandSpectrum(store, -1, 100, 4096, first.data(), nullptr, 10), 0);
  ASSERT_EQ(GetBandSpectrum(store, -1, 100, 4096, again.data(), nullptr, 10), 0);
  ASSERT_EQ(GetBandSpectrum(store, 0, 7, 2048, other.data(), nullptr, 10), 0);
  ASSERT_EQ(GetBandSpectrum(store, -1, 100, 4096, last.data(), nullptr, 10), 0);
  EXPECT_TRUE(SameBits(first, again));
  EXPECT_TRUE(SameBits(first, last));
  EXPECT_FALSE(SameBits(first, other));
}

// After the first call of a size the analysis allocates nothing: the heap in use stays the
// same over many calls of that size, in both modes. (The sanitizer's allocator keeps no
// such count, so the check runs on ordinary builds only.)
TEST_F(BandKnownAnswerTest, LaterCallsOfASizeAllocateNothing) {
  SampleStoreHandle store = MakeStore16(2, RandomSamples16(8192 * 2, 4));
  ReleaseFftWorkBuffers();
  std::vector<float> out(10), imag(10);
  size_t empty = mallinfo2().uordblks;
  ASSERT_EQ(GetBandSpectrum(store, -1, 0, 4096, out.data(), nullptr, 10), 0);
  size_t first = mallinfo2().uordblks;
  if (first == 0) GTEST_SKIP() << "this allocator keeps no count of the heap in use";
  EXPECT_GE(first, empty + 4096 * 14);
  for (int32_t i = 0; i < 50; i++) {
    ASSERT_EQ(GetBandSpectrum(store, -1, i * 10, 4096, out.data(), nullptr, 10), 0);
    ASSERT_EQ(GetBandSpectrum(store, 0, i * 10, 4096, out.data(), imag.data(), 10), 0);
  }
  EXPECT_EQ(mallinfo2().uordblks, first);
}

}  // namespace
