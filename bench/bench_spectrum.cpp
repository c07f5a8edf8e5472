// Speed of the band analysis as the bar view calls it (stereo 16-bit, 4096 frames, 10 bands),
// beside FFTW's single-precision real transform doing the same job (the same loads,
// magnitudes and banding), and beside the literal per-butterfly evaluation; and the same
// analysis of the other sample widths and of one channel.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "spectrum/band_spectrum.h"
#include "spectrum/internal/band_averaging.h"
#include "spectrum/store/internal/add_sample_store.h"
#include "tests/spectrum/band_reference.h"

namespace {

const int32_t kWindow = 4096;
const int32_t kBands = 10;
const int64_t kPosition = 12345;

// A second of random stereo 16-bit frames, made once for every benchmark.
SampleStoreHandle BenchmarkStore() {
  static SampleStoreHandle store = -1;
  if (store < 0) {
    const int64_t frames = 44100;
    uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(frames) * 4));
    std::mt19937 random(3);
    for (int64_t i = 0; i < frames * 4; i++) data[i] = static_cast<uint8_t>(random());
    store = AddSampleStore(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, data, frames * 4);
  }
  return store;
}

typedef int32_t (*BandAnalysis)(SampleStoreHandle, int32_t, int64_t, int32_t, float*, float*, int32_t);

// One analysis as the bar view asks for it, per iteration.
void BM_BandAnalysis(benchmark::State& state, BandAnalysis analysis) {
  SampleStoreHandle store = BenchmarkStore();
  float bands[kBands];
  for (auto _ : state) {
    analysis(store, -1, kPosition, kWindow, bands, nullptr, kBands);
    benchmark::DoNotOptimize(bands);
  }
}
BENCHMARK_CAPTURE(BM_BandAnalysis, GetBandSpectrum, GetBandSpectrum);

// One analysis of a second of random stereo frames `bits` wide, of the mix (channel -1) or of
// one channel, per iteration.
void BM_BandAnalysisOfWidth(benchmark::State& state) {
  const uint16_t bits = static_cast<uint16_t>(state.range(0));
  const int32_t channel = static_cast<int32_t>(state.range(1));
  const int64_t bytes = static_cast<int64_t>(44100) * 2 * (bits / 8);
  uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(bytes)));
  std::mt19937 random(5);
  for (int64_t i = 0; i < bytes; i++) data[i] = static_cast<uint8_t>(random());
  SampleStoreHandle store = AddSampleStore(WAVE_FORMAT_TAG_PCM, 2, 44100, bits, data, bytes);
  float bands[kBands];
  for (auto _ : state) {
    GetBandSpectrum(store, channel, kPosition, kWindow, bands, nullptr, kBands);
    benchmark::DoNotOptimize(bands);
  }
  ReleaseSampleStore(store);
}
BENCHMARK(BM_BandAnalysisOfWidth)
    ->Args({8, -1})
    ->Args({16, 0})
    ->Args({24, -1})
    ->Args({32, -1})
    ->Args({24, 1});

// The peer: the same mixed samples loaded four frames at a time, FFTW's real-input transform
// (its best measured plan), the same scaled magnitudes four bins at a time and the same banding.
void BM_FftwRealTransformWithBanding(benchmark::State& state) {
  const SampleStore* store = GetSampleStore(BenchmarkStore());
  float* input = fftwf_alloc_real(kWindow);
  fftwf_complex* spectrum = fftwf_alloc_complex(kWindow / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kWindow, input, spectrum, FFTW_MEASURE);
  std::vector<float> magnitudes(kWindow / 2);
  float bands[kBands];
  const __m128 scale = _mm_set1_ps(1.0f / (static_cast<float>(kWindow) * 0.5f));
  const __m128i ones = _mm_set1_epi16(1);
  const __m128 mixScale = _mm_set1_ps(1.0f / 65536.0f);
  for (auto _ : state) {
    const uint8_t* frames = store->Samples + kPosition * 4;
    for (int32_t n = 0; n < kWindow; n += 4) {
      __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + static_cast<size_t>(n) * 4));
      _mm_storeu_ps(input + n, _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(pairs, ones)), mixScale));
    }
    fftwf_execute(plan);
    const float* bins = reinterpret_cast<const float*>(spectrum);
    for (int32_t k = 0; k < kWindow / 2; k += 4) {
      __m128 low = _mm_loadu_ps(bins + 2 * k);
      __m128 high = _mm_loadu_ps(bins + 2 * k + 4);
      __m128 re = _mm_mul_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)), scale);
      __m128 im = _mm_mul_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)), scale);
      _mm_storeu_ps(magnitudes.data() + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(im, im), _mm_mul_ps(re, re))));
    }
    memset(bands, 0, sizeof bands);
    AverageBands(magnitudes.data(), nullptr, 1, kWindow / 2, bands, nullptr, kBands);
    benchmark::DoNotOptimize(bands);
  }
  // The peer must have done the same job: its bands agree with ours to rounding.
  float ours[kBands];
  GetBandSpectrum(BenchmarkStore(), -1, kPosition, kWindow, ours, nullptr, kBands);
  for (int32_t k = 0; k < kBands; k++)
    if (std::fabs(ours[k] - bands[k]) > 1e-5f * ours[k]) state.SkipWithError("FFTW's bands differ from ours");
  fftwf_destroy_plan(plan);
  fftwf_free(spectrum);
  fftwf_free(input);
}
BENCHMARK(BM_FftwRealTransformWithBanding);

BENCHMARK_CAPTURE(BM_BandAnalysis, PerButterflyReference, GetBandSpectrumReference);

}  // namespace
