// Speed of the mixer: one second of 44.1 kHz stereo 16-bit audio at kit volume 200, pulled
// in device-sized blocks, beside a plain loop that converts the same samples to float and
// scales them; and the same second resampled to a 48 kHz output.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "media/core/loudness.h"
#include "media/core/mixer.h"
#include "media/core/sound_service.h"
#include "media/media.h"

namespace {

const int kRate = 44100;
const int kBlockFrames = 512;

// A second of random stereo 16-bit samples, made once for every benchmark.
const std::vector<int16_t>& BenchmarkSamples() {
  static std::vector<int16_t> samples;
  if (samples.empty()) {
    std::mt19937 random(7);
    samples.resize(2 * kRate);
    for (int16_t& s : samples) s = (int16_t)(random() & 0xffff);
  }
  return samples;
}

// Makes the sound, plays it at volume 200 and leaves the output at `outputRate`.
SoundHandle StartBenchmarkSound(int outputRate) {
  const std::vector<int16_t>& samples = BenchmarkSamples();
  const std::array<uint8_t, 18> format = {1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 0x02, 0, 4, 0, 16, 0, 0, 0};
  ReleaseAllSounds();
  SoundHandle sound = MakeSoundFromSamples(format.data(), samples.data(), (int64_t)samples.size() * 2, 3);
  SetSoundVolume(sound, 200);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  SetMixerOutputRate(outputRate);
  return sound;
}

// Reports the processor time that one second of real-time playback takes (one second per
// iteration), so the share of a core is this figure divided by a second.
void ReportCoreShare(benchmark::State& state) {
  state.counters["cpu_per_audio_second"] =
      benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MixOneSecond(benchmark::State& state, int outputRate) {
  SoundHandle sound = StartBenchmarkSound(outputRate);
  std::vector<float> out(2 * kBlockFrames);
  for (auto _ : state) {
    for (int done = 0; done < outputRate; done += kBlockFrames) {
      MixSoundOutput(out.data(), kBlockFrames);
      benchmark::DoNotOptimize(out.data());
    }
  }
  ReportCoreShare(state);
  ReleaseSound(sound);
}

void BM_MixOneSecond(benchmark::State& state) { MixOneSecond(state, kRate); }
BENCHMARK(BM_MixOneSecond);

void BM_PlainConvertAndScale(benchmark::State& state) {
  const std::vector<int16_t>& samples = BenchmarkSamples();
  const float factor = ComputeVolumeAmplitude(200);
  std::vector<float> out(samples.size());
  for (auto _ : state) {
    for (size_t i = 0; i < samples.size(); ++i) out[i] = (float)samples[i] * (1.0f / 32768.0f) * factor;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  ReportCoreShare(state);
}
BENCHMARK(BM_PlainConvertAndScale);

void BM_MixOneSecondResampledTo48k(benchmark::State& state) { MixOneSecond(state, 48000); }
BENCHMARK(BM_MixOneSecondResampledTo48k);

}  // namespace
