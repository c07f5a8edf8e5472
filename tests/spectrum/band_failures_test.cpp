// The request checks of the band analysis, in their order, and what each failure leaves in
// the outputs; the fitting of the window near the end of the data.
#include "spectrum/band_spectrum.h"
#include "tests/spectrum/band_test_stores.h"

namespace {

using BandFailureTest = BandStoreTest;

struct Request {
  const char* what;
  int32_t channel;
  int64_t position;
  int32_t sampleCount;
  int32_t result;
};

// Runs a request in both modes over outputs filled with 5.0 and expects its result and, on
// failure, every output equal to `left`.
void ExpectResult(SampleStoreHandle store, const Request& r, float left) {
  std::vector<float> out(10, 5.0f), imag(10, 5.0f);
  EXPECT_EQ(GetBandSpectrum(store, r.channel, r.position, r.sampleCount, out.data(), nullptr, 10), r.result)
      << r.what;
  EXPECT_EQ(GetBandSpectrum(store, r.channel, r.position, r.sampleCount, out.data(), imag.data(), 10),
            r.result)
      << r.what;
  if (r.result < 0) {
    EXPECT_EQ(out, std::vector<float>(10, left)) << r.what;
    EXPECT_EQ(imag, std::vector<float>(10, left)) << r.what;
  }
}

TEST_F(BandFailureTest, FailuresAndWhatTheyLeave) {
  const int64_t frames = 200000;
  SampleStoreHandle stereo = MakeStore16(2, RandomSamples16(static_cast<size_t>(frames) * 2, 1));
  const Request failures[] = {
      {"position at the frame count", -1, frames, 4096, -1},
      {"position past the frame count", -1, frames + 5000, 4096, -1},
      {"fewer than 16 frames left", -1, frames - 1, 4096, -1},
      {"15 frames left", -1, frames - 15, 16, -1},
      {"size not a power of two", -1, 0, 4000, -1},
      {"size below 16", -1, 0, 8, -1},
      {"size above 65536", -1, 0, 131072, -1},
      {"size zero", -1, 0, 0, -1},
      {"size negative", -1, 0, -4096, -1},
      {"channel 2", 2, 0, 4096, -1},
      {"16 frames left", -1, frames - 16, 4096, 0},
      {"65536", -1, 0, 65536, 0},
      {"131072 with 65536 to 131071 frames left halves to 65536", -1, frames - 131071, 131072, 0},
      {"channel 1", 1, 0, 4096, 0},
      {"negative position", -1, -100, 4096, 0},
  };
  for (const Request& r : failures) ExpectResult(stereo, r, 0.0f);

  // A released handle names no store: the outputs keep what they held.
  SampleStoreHandle released = MakeStore16(2, RandomSamples16(8192, 2));
  ReleaseSampleStore(released);
  ExpectResult(released, {"released store", -1, 0, 4096, -1}, 5.0f);
  ExpectResult(-1, {"no store", -1, 0, 4096, -1}, 5.0f);

  // A mono store has no channel 1; a negative channel reads channel 0.
  SampleStoreHandle mono = MakeStore16(1, RandomSamples16(8192, 3));
  ExpectResult(mono, {"channel 1 of a mono store", 1, 0, 4096, -1}, 0.0f);
  std::vector<float> mixed(2048), first(2048);
  ASSERT_EQ(GetBandSpectrum(mono, -1, 0, 4096, mixed.data(), nullptr, 2048), 0);
  ASSERT_EQ(GetBandSpectrum(mono, 0, 0, 4096, first.data(), nullptr, 2048), 0);
  EXPECT_TRUE(SameBits(mixed, first));
}

TEST_F(BandFailureTest, NegativePositionReadsFromFrameZero) {
  SampleStoreHandle store = MakeStore16(2, RandomSamples16(8192, 9));
  std::vector<float> negative(2048), zero(2048);
  ASSERT_EQ(GetBandSpectrum(store, -1, -12345678901, 4096, negative.data(), nullptr, 2048), 0);
  ASSERT_EQ(GetBandSpectrum(store, -1, 0, 4096, zero.data(), nullptr, 2048), 0);
  EXPECT_TRUE(SameBits(negative, zero));
}

// 3000 frames left of a 4096-frame request: the window halves to 2048 frames, so a constant
// d scales by 1/1024 to 2d in bin 0, and band 0 of ten averages it over w = 102.4 bins.
TEST_F(BandFailureTest, WindowHalvesToFitTheEnd) {
  SampleStoreHandle store = MakeStore16(1, std::vector<int16_t>(5000, 1000));
  std::vector<float> bands(10, 5.0f);
  ASSERT_EQ(GetBandSpectrum(store, -1, 2000, 4096, bands.data(), nullptr, 10), 0);
  const float twiceD = 2000.0f / 32768.0f;
  EXPECT_EQ(bands[0], twiceD / (1024.0f / 10.0f));
  for (int32_t k = 1; k < 10; k++) EXPECT_EQ(bands[k], 0.0f) << k;

  SampleStoreHandle noise = MakeStore16(2, RandomSamples16(5000 * 2, 6));
  std::vector<float> fitted(1024), direct(1024);
  ASSERT_EQ(GetBandSpectrum(noise, -1, 2000, 4096, fitted.data(), nullptr, 1024), 0);
  ASSERT_EQ(GetBandSpectrum(noise, -1, 2000, 2048, direct.data(), nullptr, 1024), 0);
  EXPECT_TRUE(SameBits(fitted, direct));
}

TEST_F(BandFailureTest, ZeroOutputsSucceedAndWriteNothing) {
  SampleStoreHandle store = MakeStore16(2, RandomSamples16(8192, 2));
  float guard = 5.0f;
  EXPECT_EQ(GetBandSpectrum(store, -1, 0, 4096, &guard, nullptr, 0), 0);
  EXPECT_EQ(GetBandSpectrum(store, -1, 0, 4096, &guard, &guard, 0), 0);
  EXPECT_EQ(guard, 5.0f);
  EXPECT_EQ(GetBandSpectrum(store, -1, 0, 4096, &guard, nullptr, -1), -1);
  EXPECT_EQ(guard, 5.0f);
}

}  // namespace
