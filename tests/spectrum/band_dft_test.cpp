// The band analysis against a double-precision discrete Fourier transform of the same window,
// bins and bands, within single-precision tolerance.
#include <algorithm>
#include <cmath>
#include <random>

#include "spectrum/band_spectrum.h"
#include "tests/spectrum/band_test_stores.h"

namespace {

using BandDftTest = BandStoreTest;

// Amplitudes |X[k]| / (N/2) of bins 0 .. N/2 - 1, by the definition, in double.
std::vector<double> DftMagnitudes(const std::vector<double>& x) {
  size_t n = x.size();
  std::vector<double> cosines(n), sines(n);
  for (size_t i = 0; i < n; i++) {
    cosines[i] = std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
    sines[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
  }
  std::vector<double> magnitudes(n / 2);
  for (size_t k = 0; k < n / 2; k++) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; i++) {
      re += x[i] * cosines[(k * i) % n];
      im -= x[i] * sines[(k * i) % n];
    }
    magnitudes[k] = std::hypot(re, im) / (static_cast<double>(n) / 2.0);
  }
  return magnitudes;
}

// Checks the bins and the ten bands of the mixed window at `position` against the exact ones.
void ExpectDoublePrecisionSpectrum(SampleStoreHandle store, int64_t position,
                                   const std::vector<double>& window, const char* what) {
  const int32_t n = static_cast<int32_t>(window.size());
  std::vector<double> expected = DftMagnitudes(window);
  std::vector<float> bins(n / 2);
  ASSERT_EQ(GetBandSpectrum(store, -1, position, n, bins.data(), nullptr, n / 2), 0);
  double largest = *std::max_element(expected.begin(), expected.end());
  for (int32_t k = 0; k < n / 2; k++)
    ASSERT_NEAR(bins[k], expected[k], largest * 1e-5) << what << " bin " << k;

  // Bands: the overlap-weighted average of the exact bins over [k w, (k + 1) w), w = 204.8.
  std::vector<float> bands(10);
  ASSERT_EQ(GetBandSpectrum(store, -1, position, n, bands.data(), nullptr, 10), 0);
  for (int32_t band = 0; band < 10; band++) {
    double lo = band * 204.8, hi = (band + 1) * 204.8, sum = 0.0;
    for (int32_t k = 0; k < n / 2; k++)
      sum += std::max(0.0, std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k))) * expected[k];
    EXPECT_NEAR(bands[band], sum / 204.8, largest * 1e-5) << what << " band " << band;
  }
}

TEST_F(BandDftTest, MatchesDoublePrecisionTransform) {
  const int32_t n = 4096;
  std::vector<int16_t> samples = RandomSamples16(static_cast<size_t>(n + 500) * 2, 17);
  SampleStoreHandle store = MakeStore16(2, samples);
  std::vector<double> window(n);
  for (int32_t i = 0; i < n; i++)
    window[i] = (static_cast<double>(samples[2 * (i + 500)]) + samples[2 * (i + 500) + 1]) / 65536.0;
  ExpectDoublePrecisionSpectrum(store, 500, window, "16-bit");
}

// Stereo 24- and 32-bit integer windows over their whole range: the mean of the two channels
// at full scale 2^23 or 2^31.
TEST_F(BandDftTest, WideIntegerSamplesMatchDoublePrecisionTransform) {
  const int32_t n = 4096;
  for (uint16_t bits : {24, 32}) {
    std::mt19937 random(bits);
    int64_t fullScale = static_cast<int64_t>(1) << (bits - 1);
    std::uniform_int_distribution<int64_t> value(-fullScale, fullScale - 1);
    std::vector<int32_t> samples(static_cast<size_t>(n + 300) * 2);
    for (int32_t& s : samples) s = static_cast<int32_t>(value(random));
    SampleStoreHandle store = MakeStoreWide(2, bits, samples);
    std::vector<double> window(n);
    for (int32_t i = 0; i < n; i++)
      window[i] = (static_cast<double>(samples[2 * (i + 300)]) + samples[2 * (i + 300) + 1]) / 2.0 /
                  static_cast<double>(fullScale);
    ExpectDoublePrecisionSpectrum(store, 300, window, bits == 24 ? "24-bit" : "32-bit");
  }
}

}  // namespace
