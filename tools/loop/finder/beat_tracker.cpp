// aubio's tempo object rebuilt from its parts without its phase vocoder: each step's window is
// weighted and its halves swapped as the vocoder does it, transformed by FFTW's real transform
// (a third of the time of the half-complex one aubio plans), its magnitudes and their flux
// taken here, and aubio's own peak picker and beat tracking given them as the tempo object
// gives them.
#include "tools/loop/finder/internal/beat_tracker.h"

#define AUBIO_UNSTABLE 1  // the peak picker and the beat tracking, which the tempo object joins
#include <aubio/aubio.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "tools/loop/finder/find_memory.h"
#include "tools/loop/finder/internal/spectral_flux.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

// The tempo object's settings: the peak picker's threshold, the level under which a step
// marks no beat, and how many seconds of onset values the beat tracking looks at.
constexpr smpl_t kThreshold = 0.3f, kSilenceDb = -90.0f;
constexpr double kObservedSeconds = 5.8;

fvec_t ViewOf(std::vector<float>* values) {
  return fvec_t{static_cast<uint_t>(values->size()), values->data()};
}

}  // namespace

struct BeatTracker {
  uint_t Window, Hop;
  uint_t Observed;  // onset values the beat tracking looks at, every Step of them
  uint_t Step;
  FindTransformBuffers Buffers;
  fftwf_plan Plan = nullptr;
  std::vector<float> Recent;  // the last Window samples
  std::vector<float> Weights;
  std::vector<float> Magnitudes, Previous;
  std::vector<float> Observations;
  std::vector<float> Predicted;  // the beat tracking's beats: how many, then where
  aubio_peakpicker_t* Picker = nullptr;
  aubio_beattracking_t* Tracking = nullptr;
  sint_t Position = 0;  // in the newest Step of Observations
  uint_t TotalFrames = 0;
  uint_t LastBeat = 0;
  explicit BeatTracker(int window)
      : Window(static_cast<uint_t>(window)), Hop(0), Observed(0), Step(0), Buffers(window) {}
};

BeatTracker* OpenBeatTracker(int window, int hop, uint32_t sampleRate) {
  BeatTracker* tracker = new BeatTracker(window);
  uint_t size = tracker->Window;
  tracker->Hop = static_cast<uint_t>(hop);
  uint_t wanted = static_cast<uint_t>(kObservedSeconds * sampleRate / hop), observed = 1;
  while (observed < wanted) observed <<= 1;
  tracker->Observed = observed < 4 ? 4 : observed;
  tracker->Step = tracker->Observed / 4;
  try {
    tracker->Recent.assign(size, 0.0f);
    tracker->Magnitudes.assign(size / 2 + 1, 0.0f);
    tracker->Previous.assign(size / 2 + 1, 0.0f);
    tracker->Observations.assign(tracker->Observed, 0.0f);
    tracker->Predicted.assign(tracker->Step, 0.0f);
    fvec_t* weights = new_aubio_window(const_cast<char_t*>("hanningz"), size);
    if (weights == nullptr) throw std::bad_alloc();
    tracker->Weights.assign(weights->data, weights->data + size);
    del_fvec(weights);
    // FFTW's tables, a few times the window.
    EnsureFindRoom(static_cast<size_t>(size) * 64);
  } catch (const std::bad_alloc&) {
    delete tracker;
    throw;
  }
  {
    std::lock_guard<std::mutex> hold(GetPlanLock());
    tracker->Plan =
        fftwf_plan_dft_r2c_1d(window, tracker->Buffers.Real, tracker->Buffers.Spectrum, FFTW_ESTIMATE);
  }
  tracker->Picker = new_aubio_peakpicker();
  tracker->Tracking = new_aubio_beattracking(tracker->Observed, tracker->Hop, sampleRate);
  if (tracker->Plan == nullptr || tracker->Picker == nullptr || tracker->Tracking == nullptr) {
    CloseBeatTracker(tracker);
    throw std::bad_alloc();
  }
  aubio_peakpicker_set_threshold(tracker->Picker, kThreshold);
  return tracker;
}

float TrackBeatStep(BeatTracker* tracker, const float* samples, int64_t* lastBeat) {
  uint_t size = tracker->Window, hop = tracker->Hop, half = size / 2;
  float* recent = tracker->Recent.data();
  memmove(recent, recent + hop, (size - hop) * sizeof(float));
  memcpy(recent + size - hop, samples, hop * sizeof(float));
  // Weighted, and its halves swapped so that the window's middle stands at the transform's start.
  const float* weights = tracker->Weights.data();
  float* grain = tracker->Buffers.Real;
  for (uint_t i = 0; i < half; i++) {
    grain[i + half] = recent[i] * weights[i];
    grain[i] = recent[i + half] * weights[i + half];
  }
  fftwf_execute_dft_r2c(tracker->Plan, grain, tracker->Buffers.Spectrum);
  const fftwf_complex* spectrum = tracker->Buffers.Spectrum;
  float* magnitudes = tracker->Magnitudes.data();
  for (uint_t k = 0; k <= half; k++)
    magnitudes[k] = std::sqrt(spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1]);
  float flux = SumSpectralRises(magnitudes, tracker->Previous.data(), static_cast<int>(half + 1));
  fvec_t fluxValue = {1, &flux};
  fvec_t observations = ViewOf(&tracker->Observations), predicted = ViewOf(&tracker->Predicted);
  uint_t observed = tracker->Observed, step = tracker->Step;
  if (tracker->Position == static_cast<sint_t>(step) - 1) {
    aubio_beattracking_do(tracker->Tracking, &observations, &predicted);
    float* values = tracker->Observations.data();
    memmove(values, values + step, (observed - step) * sizeof(float));
    std::fill(values + observed - step, values + observed, 0.0f);
    tracker->Position = -1;
  }
  tracker->Position++;
  float picked = 0;
  fvec_t onset = {1, &picked};
  aubio_peakpicker_do(tracker->Picker, &fluxValue, &onset);
  tracker->Observations[observed - step + static_cast<uint_t>(tracker->Position)] =
      aubio_peakpicker_get_thresholded_input(tracker->Picker)->data[0];
  float tactus = 0;
  const float* beats = tracker->Predicted.data();
  for (uint_t i = 1; static_cast<float>(i) < beats[0]; i++) {
    if (static_cast<float>(tracker->Position) != std::floor(beats[i])) continue;
    tactus = beats[i] - std::floor(beats[i]);
    fvec_t heard = {hop, const_cast<float*>(samples)};
    if (aubio_silence_detection(&heard, kSilenceDb) == 1) tactus = 0;
    tracker->LastBeat =
        tracker->TotalFrames +
        static_cast<uint_t>(static_cast<int64_t>(std::floor(tactus * static_cast<float>(hop) + 0.5f)));
  }
  tracker->TotalFrames += hop;
  *lastBeat = tracker->LastBeat;
  return tactus;
}

void CloseBeatTracker(BeatTracker* tracker) {
  if (tracker->Tracking != nullptr) del_aubio_beattracking(tracker->Tracking);
  if (tracker->Picker != nullptr) del_aubio_peakpicker(tracker->Picker);
  if (tracker->Plan != nullptr) {
    std::lock_guard<std::mutex> hold(GetPlanLock());
    fftwf_destroy_plan(tracker->Plan);
  }
  delete tracker;
}
