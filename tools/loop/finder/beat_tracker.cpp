// aubio's tempo object rebuilt from its parts without its phase vocoder: each step's window is
// weighted, its halves swapped and transformed as the vocoder does it, the magnitudes and
// their flux are taken here in aubio's order of operations, and aubio's own peak picker and
// beat tracking are given them as the tempo object gives them.
#include "tools/loop/finder/internal/beat_tracker.h"

#define AUBIO_UNSTABLE 1  // the peak picker and the beat tracking, which the tempo object joins
#include <aubio/aubio.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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
  std::vector<float> Recent;  // the last Window samples
  std::vector<float> Weights;
  std::vector<float> Grain;  // the transform's input
  std::vector<float> Spectrum;
  std::vector<float> Magnitudes, Previous;
  std::vector<float> Observations;
  std::vector<float> Predicted;  // the beat tracking's beats: how many, then where
  aubio_fft_t* Transform;
  aubio_peakpicker_t* Picker;
  aubio_beattracking_t* Tracking;
  sint_t Position;  // in the newest Step of Observations
  uint_t TotalFrames;
  uint_t LastBeat;
};

BeatTracker* OpenBeatTracker(int window, int hop, uint32_t sampleRate) {
  BeatTracker* tracker = new BeatTracker{};
  uint_t size = static_cast<uint_t>(window);
  tracker->Window = size;
  tracker->Hop = static_cast<uint_t>(hop);
  uint_t wanted = static_cast<uint_t>(kObservedSeconds * sampleRate / hop), observed = 1;
  while (observed < wanted) observed <<= 1;
  tracker->Observed = observed < 4 ? 4 : observed;
  tracker->Step = tracker->Observed / 4;
  tracker->Position = 0;
  try {
    tracker->Recent.assign(size, 0.0f);
    tracker->Grain.assign(size, 0.0f);
    tracker->Spectrum.assign(size, 0.0f);
    tracker->Magnitudes.assign(size / 2 + 1, 0.0f);
    tracker->Previous.assign(size / 2 + 1, 0.0f);
    tracker->Observations.assign(tracker->Observed, 0.0f);
    tracker->Predicted.assign(tracker->Step, 0.0f);
    fvec_t* weights = new_aubio_window(const_cast<char_t*>("hanningz"), size);
    if (weights == nullptr) throw std::bad_alloc();
    tracker->Weights.assign(weights->data, weights->data + size);
    del_fvec(weights);
  } catch (const std::bad_alloc&) {
    delete tracker;
    throw;
  }
  tracker->Transform = new_aubio_fft(size);
  tracker->Picker = new_aubio_peakpicker();
  tracker->Tracking = new_aubio_beattracking(tracker->Observed, tracker->Hop, sampleRate);
  if (tracker->Transform == nullptr || tracker->Picker == nullptr || tracker->Tracking == nullptr) {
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
  float* grain = tracker->Grain.data();
  for (uint_t i = 0; i < half; i++) {
    grain[i + half] = recent[i] * weights[i];
    grain[i] = recent[i + half] * weights[i + half];
  }
  fvec_t input = ViewOf(&tracker->Grain), spectrum = ViewOf(&tracker->Spectrum);
  aubio_fft_do_complex(tracker->Transform, &input, &spectrum);
  // The transform leaves the real parts first and the imaginary ones after them, backwards.
  const float* complex = tracker->Spectrum.data();
  float* magnitudes = tracker->Magnitudes.data();
  magnitudes[0] = std::fabs(complex[0]);
  for (uint_t k = 1; k < half; k++)
    magnitudes[k] = std::sqrt(complex[k] * complex[k] + complex[size - k] * complex[size - k]);
  magnitudes[half] = std::fabs(complex[half]);
  // The flux summed in order, as aubio sums it; adding nothing where a bin fell adds +0,
  // which leaves the sum as it is.
  float flux = 0;
  float* previous = tracker->Previous.data();
  for (uint_t k = 0; k <= half; k++) {
    float rise = magnitudes[k] - previous[k];
    flux += rise > 0 ? rise : 0.0f;
    previous[k] = magnitudes[k];
  }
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
        tracker->TotalFrames + static_cast<uint_t>(static_cast<int64_t>(std::floor(tactus * hop + 0.5f)));
  }
  tracker->TotalFrames += hop;
  *lastBeat = tracker->LastBeat;
  return tactus;
}

void CloseBeatTracker(BeatTracker* tracker) {
  if (tracker->Tracking != nullptr) del_aubio_beattracking(tracker->Tracking);
  if (tracker->Picker != nullptr) del_aubio_peakpicker(tracker->Picker);
  if (tracker->Transform != nullptr) del_aubio_fft(tracker->Transform);
  delete tracker;
}
