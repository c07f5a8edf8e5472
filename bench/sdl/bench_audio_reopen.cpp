// How long a sound waits for its first mixed frame when it starts on a closed audio device
// (the device reopened, as after the paused screen has shown for a moment), beside a start on
// a device still open (a quick resume). Both end when the device's callback has mixed the
// sound's first frames. The driver is SDL's, as the environment sets it (disk by default).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media/core/internal/backend_contract.h"
#include "media/media.h"
#include "media/sdl/internal/sdl_backend.h"
#include "media/sdl/testing/testing.h"
#include "tests/support/wave_writer.h"

namespace {

// Starts the sound and returns once its position has moved, the time that took aside.
void PlayUntilFirstFrames(benchmark::State& state, SoundHandle sound) {
  auto start = std::chrono::steady_clock::now();
  int64_t from = GetSoundPlayPositionFrames(sound);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  while (GetSoundPlayPositionFrames(sound) == from)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  StopSound(sound, MEDIA_STOP_AT_ONCE);
}

void StartSound(benchmark::State& state, bool deviceClosed) {
  setenv("SDL_AUDIODRIVER",
         std::getenv("SDL_AUDIODRIVER") != nullptr ? std::getenv("SDL_AUDIODRIVER") : "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  OpenSoundService();
  const std::vector<uint8_t> format = MakeFormatBody(1, 2, 44100, 4, 16, true);  // 16-bit PCM
  std::vector<uint8_t> samples = MakeIndexCodedPcm16(44100 * 10);
  SoundHandle sound =
      MakeSoundFromSamples(format.data(), samples.data(), static_cast<int64_t>(samples.size()), 3);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  StopSound(sound, MEDIA_STOP_AT_ONCE);
  for (auto _ : state) {
    if (deviceClosed) {
      while (IsSoundOutputRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      PlaySound(sound, MEDIA_PLAY_LOOPED);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      StopSound(sound, MEDIA_STOP_AT_ONCE);
    }
    PlayUntilFirstFrames(state, sound);
  }
  state.counters["device_reopened"] = deviceClosed;
  CloseSoundService();
}

void BM_StartOnAClosedDevice(benchmark::State& state) { StartSound(state, true); }
void BM_StartOnAnOpenDevice(benchmark::State& state) { StartSound(state, false); }

BENCHMARK(BM_StartOnAClosedDevice)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartOnAnOpenDevice)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
