// The fast analysis (twiddle table, vector butterflies) against the literal one with a sine
// and a cosine per butterfly: the same bits for every transform size, mode and band count.
#include <random>

#include "spectrum/band_spectrum.h"
#include "spectrum/internal/fft_transform.h"
#include "spectrum/internal/fft_work_buffers.h"
#include "tests/spectrum/band_reference.h"
#include "tests/spectrum/band_test_stores.h"

namespace {

using BandIdentityTest = BandStoreTest;

// Complex input with non-zero imaginary parts reaches every lane of the butterflies, which
// the real signals of the analysis do not.
TEST(FftTransformIdentity, MatchesPerButterflyEvaluationOnComplexInput) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int32_t m = FFT_MIN_LOG2_SIZE; m <= FFT_MAX_LOG2_SIZE; m++) {
    std::vector<float> fast(static_cast<size_t>(2) << m);
    for (float& x : fast) x = value(random);
    std::vector<float> reference = fast;
    FftWorkBuffer buffer;
    ASSERT_EQ(GetFftWorkBuffer(m, &buffer), 0);
    TransformFftDif(fast.data(), m, buffer.Twiddles);
    TransformFftDifReference(reference.data(), m);
    EXPECT_TRUE(SameBits(fast, reference)) << "N = " << (1 << m);
  }
}

TEST_F(BandIdentityTest, EverySizeBothModesSeveralBandCounts) {
  const int32_t frames = 65536 + 100;
  SampleStoreHandle store = MakeStore16(2, RandomSamples16(static_cast<size_t>(frames) * 2, 11));
  for (int32_t size = 16; size <= 65536; size *= 2) {
    // Between N/2 and N bands a band can end with less than epsilon of it still to fill.
    for (int32_t outCount : {size / 2, 10, size, 3 * size / 4, 7, 1}) {
      for (bool twoOutputs : {false, true}) {
        std::vector<float> out(outCount), outImag(outCount), refOut(outCount), refImag(outCount);
        float* imag = twoOutputs ? outImag.data() : nullptr;
        float* refImagPtr = twoOutputs ? refImag.data() : nullptr;
        ASSERT_EQ(GetBandSpectrum(store, -1, 37, size, out.data(), imag, outCount), 0);
        ASSERT_EQ(GetBandSpectrumReference(store, -1, 37, size, refOut.data(), refImagPtr, outCount), 0);
        EXPECT_TRUE(SameBits(out, refOut))
            << "N " << size << " outCount " << outCount << " two " << twoOutputs;
        EXPECT_TRUE(SameBits(outImag, refImag)) << "N " << size << " outCount " << outCount;
      }
    }
  }
}

// The loading table: each width and channel rule, against the literal reads.
TEST_F(BandIdentityTest, EveryChannelRuleAndWidth) {
  std::vector<int16_t> samples = RandomSamples16(3 * 1024, 5);
  std::vector<uint8_t> bytes(samples.size());
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(samples[i]);
  std::vector<int32_t> wide(samples.size());
  for (size_t i = 0; i < wide.size(); i++)
    wide[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(samples[i])) * 0x10001u + i);
  SampleStoreHandle stores[] = {MakeStore16(1, samples),    MakeStore16(3, samples),
                                MakeStore(1, 8, bytes),     MakeStore(3, 8, bytes),
                                MakeStoreWide(2, 24, wide), MakeStoreWide(3, 24, wide),
                                MakeStoreWide(1, 32, wide), MakeStoreWide(2, 32, wide)};
  for (SampleStoreHandle store : stores) {
    for (int32_t channel : {-1, 0, 1}) {
      std::vector<float> out(512), ref(512);
      int32_t result = GetBandSpectrum(store, channel, 3, 1024, out.data(), nullptr, 512);
      EXPECT_EQ(result, GetBandSpectrumReference(store, channel, 3, 1024, ref.data(), nullptr, 512));
      EXPECT_TRUE(SameBits(out, ref)) << "store " << store << " channel " << channel;
    }
  }
}

}  // namespace
