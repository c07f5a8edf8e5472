// Speed of the mixer: one second of 44.1 kHz stereo 16-bit audio at kit volume 200, pulled
// in device-sized blocks, beside a plain loop that converts the same samples to float and
// scales them; the same second resampled to a 48 kHz output; a section looped by its loop
// end beside a sound made of just that section, which loops at the end of its data; and a
// second of each other stored encoding.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/loudness.h"
#include "media/core/internal/mixer.h"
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
    for (int16_t& s : samples) s = static_cast<int16_t>(random() & 0xffff);
  }
  return samples;
}

// The looped section: 0.25 s to 0.75 s, so that it wraps twice a second.
const int kSectionStartMs = 250;
const int kSectionEndMs = 750;

// Makes a sound of the frames from `firstFrame` on, `frameCount` of them (all when negative),
// with the loop section when `loopEnd`; plays it at volume 200, the output at `outputRate`.
SoundHandle StartBenchmarkSound(int outputRate, int firstFrame, int frameCount, bool loopEnd) {
  const std::vector<int16_t>& samples = BenchmarkSamples();
  const std::array<uint8_t, 18> format = {1,    0,    2, 0, 0x44, 0xac, 0, 0, 0x10,
                                          0xb1, 0x02, 0, 4, 0,    16,   0, 0, 0};
  const int64_t bytes =
      frameCount < 0 ? static_cast<int64_t>(samples.size()) * 2 : static_cast<int64_t>(frameCount) * 4;
  ReleaseAllSounds();
  SoundHandle sound = MakeSoundFromSamples(format.data(), samples.data() + 2 * firstFrame, bytes, 3);
  if (loopEnd) {
    SetSoundLoopStartMs(sound, kSectionStartMs);
    SetSoundLoopEndMs(sound, kSectionEndMs);
    SetSoundCurrentTimeMs(sound, kSectionStartMs);
  }
  SetSoundVolume(sound, 200);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  SetMixerOutputRate(outputRate);
  return sound;
}

// The section played by the whole sound's loop end, or by a sound of the section alone.
SoundHandle StartSectionSound(int outputRate, bool byLoopEnd) {
  const int first = kSectionStartMs * kRate / 1000;
  const int count = (kSectionEndMs - kSectionStartMs) * kRate / 1000;
  if (byLoopEnd) return StartBenchmarkSound(outputRate, 0, -1, true);
  return StartBenchmarkSound(outputRate, first, count, false);
}

// Two seconds of the section's output, the first one dropped: the two ways of looping it differ
// only in what the resampler sees before the very first frame.
std::vector<float> MixSecondSecond(int outputRate, bool byLoopEnd) {
  SoundHandle sound = StartSectionSound(outputRate, byLoopEnd);
  std::vector<float> out(2 * static_cast<size_t>(outputRate));
  MixSoundOutput(out.data(), outputRate);
  MixSoundOutput(out.data(), outputRate);
  ReleaseSound(sound);
  return out;
}

// Reports the processor time that one second of real-time playback takes (one second per
// iteration), so the share of a core is this figure divided by a second.
void ReportCoreShare(benchmark::State& state) {
  state.counters["cpu_per_audio_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Pulls a second of the playing `sound` per iteration, then releases it.
void MixSoundSeconds(benchmark::State& state, SoundHandle sound, int outputRate) {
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

void MixOneSecond(benchmark::State& state, int outputRate) {
  MixSoundSeconds(state, StartBenchmarkSound(outputRate, 0, -1, false), outputRate);
}

// Mixes the section a second at a time, after checking that both ways of looping it play alike.
void MixSectionOneSecond(benchmark::State& state, int outputRate, bool byLoopEnd) {
  if (MixSecondSecond(outputRate, true) != MixSecondSecond(outputRate, false)) {
    state.SkipWithError("the loop end and the joined section play different frames");
    return;
  }
  MixSoundSeconds(state, StartSectionSound(outputRate, byLoopEnd), outputRate);
}

void BM_MixOneSecond(benchmark::State& state) { MixOneSecond(state, kRate); }
BENCHMARK(BM_MixOneSecond);

void BM_PlainConvertAndScale(benchmark::State& state) {
  const std::vector<int16_t>& samples = BenchmarkSamples();
  const float factor = ComputeVolumeAmplitude(200);
  std::vector<float> out(samples.size());
  for (auto _ : state) {
    for (size_t i = 0; i < samples.size(); ++i)
      out[i] = static_cast<float>(samples[i]) * (1.0f / 32768.0f) * factor;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  ReportCoreShare(state);
}
BENCHMARK(BM_PlainConvertAndScale);

void BM_MixOneSecondResampledTo48k(benchmark::State& state) { MixOneSecond(state, 48000); }
BENCHMARK(BM_MixOneSecondResampledTo48k);

void BM_MixSectionByLoopEnd(benchmark::State& state) { MixSectionOneSecond(state, kRate, true); }
BENCHMARK(BM_MixSectionByLoopEnd);

void BM_MixSectionJoined(benchmark::State& state) { MixSectionOneSecond(state, kRate, false); }
BENCHMARK(BM_MixSectionJoined);

void BM_MixSectionByLoopEndResampledTo48k(benchmark::State& state) {
  MixSectionOneSecond(state, 48000, true);
}
BENCHMARK(BM_MixSectionByLoopEndResampledTo48k);

void BM_MixSectionJoinedResampledTo48k(benchmark::State& state) { MixSectionOneSecond(state, 48000, false); }
BENCHMARK(BM_MixSectionJoinedResampledTo48k);

// A second of stereo at 44.1 kHz in the encoding of `formatTag` and `bits` (8, 24 and 32-bit
// integers, 32-bit float), its samples random and, for float, within -1 to 1.
void BM_MixOneSecondOfEncoding(benchmark::State& state) {
  const uint16_t formatTag = static_cast<uint16_t>(state.range(0));
  const uint16_t bits = static_cast<uint16_t>(state.range(1));
  const uint16_t block = static_cast<uint16_t>(2 * bits / 8);
  std::vector<uint8_t> samples(static_cast<size_t>(kRate) * block);
  std::mt19937 random(11);
  for (uint8_t& byte : samples) byte = static_cast<uint8_t>(random());
  if (formatTag == 3)
    for (size_t i = 0; i < samples.size(); i += 4) {
      float value = static_cast<float>(random() % 2000001) / 1000000.0f - 1.0f;
      memcpy(&samples[i], &value, 4);
    }
  std::array<uint8_t, 18> format = {};
  PutLittle16(&format[0], formatTag);
  PutLittle16(&format[2], 2);
  PutLittle32(&format[4], kRate);
  PutLittle32(&format[8], static_cast<uint32_t>(kRate) * block);
  PutLittle16(&format[12], block);
  PutLittle16(&format[14], bits);
  ReleaseAllSounds();
  SoundHandle sound =
      MakeSoundFromSamples(format.data(), samples.data(), static_cast<int64_t>(samples.size()), 3);
  SetSoundVolume(sound, 200);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  SetMixerOutputRate(kRate);
  MixSoundSeconds(state, sound, kRate);
}
BENCHMARK(BM_MixOneSecondOfEncoding)->Args({1, 8})->Args({1, 24})->Args({1, 32})->Args({3, 32});

}  // namespace
