// The finder's features, frame by frame from the store (no copy of the sound is kept): the
// energy of each pitch class and each octave band, the loudness, and the spectral flux for
// how sharply sound sets in; each dimension then scaled to zero mean and its weight's variance
// over the frames that hold sound.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "tools/loop/finder/find_memory.h"
#include "tools/loop/finder/internal/spectral_flux.h"
#include "tools/loop/finder/loop_finder.h"
#include "tools/loop/finder/store_frames.h"

namespace {

enum {
  PITCH_CLASSES = 12,
  OCTAVE_BANDS = 8,
  LOUDNESS = PITCH_CLASSES + OCTAVE_BANDS,
  ONSET = LOUDNESS + 1,
  CHUNK_FRAMES = 128,
  PIECE_FRAMES = 16,  // frames whose samples a thread reads at once
  CHUNKS_PER_THREAD = 8,
};

// How much each kind of feature counts in the distance of two frames.
constexpr float kPitchWeight = 1.0f, kBandWeight = 0.6f, kLoudnessWeight = 2.0f, kOnsetWeight = 1.5f;
// Below these a frame is silence: far under full scale, or far under the file's loudest frame.
constexpr double kClip = 4;  // standard deviations
constexpr double kSilentPower = 1e-8, kSilentBelowLoudest = 1e-6;

// Bins [From, To) of the spectrum, which all belong to one pitch class or one octave band.
struct BinRun {
  int From, To;
  int Class;
};

// What a transform needs on one thread.
struct FrameAnalyser {
  int Size;
  FindTransformBuffers Buffers;  // the windowed frame and its spectrum
  fftwf_plan Plan = nullptr;
  std::vector<float> Window;
  std::vector<double> Powers;
  std::vector<float> Magnitudes, Previous;  // this frame's and the frame before's, for the flux
  std::vector<BinRun> PitchRuns, BandRuns;  // in the order of their bins
  explicit FrameAnalyser(int size) : Size(size), Buffers(size) {}
  FrameAnalyser(const FrameAnalyser&) = delete;
  FrameAnalyser& operator=(const FrameAnalyser&) = delete;
  ~FrameAnalyser();
};

// Adds bin k of `klass` (-1 for none) to the runs, joining it to the last where that is its neighbour.
void AddBinToRuns(int k, int klass, std::vector<BinRun>* runs) {
  if (klass < 0) return;
  if (!runs->empty() && runs->back().To == k && runs->back().Class == klass) runs->back().To = k + 1;
  else runs->push_back({k, k + 1, klass});
}

// The tables, which throw where memory runs short; then the transform's plan, once there is
// room for what it takes on its own.
void OpenFrameAnalyser(uint32_t sampleRate, FrameAnalyser* analyser) {
  int size = analyser->Size;
  analyser->Window.resize(static_cast<size_t>(size));
  for (int i = 0; i < size; i++)
    analyser->Window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / size));
  analyser->Powers.assign(static_cast<size_t>(size) / 2 + 1, 0.0);
  analyser->Magnitudes.assign(static_cast<size_t>(size) / 2 + 1, 0.0f);
  analyser->Previous.assign(static_cast<size_t>(size) / 2 + 1, 0.0f);
  for (int k = 1; k <= size / 2; k++) {
    double hertz = static_cast<double>(k) * sampleRate / size;
    int pitchClass = -1;
    if (hertz >= 55 && hertz <= 5000) {
      long pitch = lround(12 * std::log2(hertz / 440) + 69);
      pitchClass = static_cast<int>(((pitch % 12) + 12) % 12);
    }
    int band = static_cast<int>(std::floor(std::log2(hertz / 62.5)));
    AddBinToRuns(k, pitchClass, &analyser->PitchRuns);
    AddBinToRuns(k, band >= 0 && band < OCTAVE_BANDS ? band : -1, &analyser->BandRuns);
  }
  // FFTW's tables for the transform, a few times the frame.
  EnsureFindRoom(static_cast<size_t>(size) * 64);
  std::lock_guard<std::mutex> hold(GetPlanLock());
  analyser->Plan =
      fftwf_plan_dft_r2c_1d(size, analyser->Buffers.Real, analyser->Buffers.Spectrum, FFTW_ESTIMATE);
  if (analyser->Plan == nullptr) throw std::bad_alloc();
}

FrameAnalyser::~FrameAnalyser() {
  if (Plan != nullptr) {
    std::lock_guard<std::mutex> hold(GetPlanLock());
    fftwf_destroy_plan(Plan);
  }
}

// The sum of powers [from, to), in a few interleaved parts rather than one chain of additions.
double SumPowers(const double* powers, int from, int to) {
  enum { PARTS = 4 };
  double parts[PARTS] = {};
  int k = from;
  for (; k + PARTS <= to; k += PARTS)
    for (int j = 0; j < PARTS; j++) parts[j] += powers[k + j];
  for (int j = 0; k < to; k++, j++) parts[j] += powers[k];
  return (parts[0] + parts[1]) + (parts[2] + parts[3]);
}

// The raw features of the frame whose mono samples start at `samples`, and its mean power.
double AnalyseFrame(const float* samples, FrameAnalyser* analyser, float* values, float* onset) {
  int size = analyser->Size, half = size / 2;
  for (int i = 0; i < size; i++)
    analyser->Buffers.Real[i] = samples[i] * analyser->Window[static_cast<size_t>(i)];
  fftwf_execute_dft_r2c(analyser->Plan, analyser->Buffers.Real, analyser->Buffers.Spectrum);
  const fftwf_complex* spectrum = analyser->Buffers.Spectrum;
  double* powers = analyser->Powers.data();
  float* magnitudes = analyser->Magnitudes.data();
  for (int k = 0; k <= half; k++) {
    double re = spectrum[k][0], im = spectrum[k][1];
    powers[k] = re * re + im * im;
    magnitudes[k] = static_cast<float>(std::sqrt(powers[k]));
  }
  double pitch[PITCH_CLASSES] = {}, band[OCTAVE_BANDS] = {};
  double total = SumPowers(powers, 1, half + 1);
  for (const BinRun& run : analyser->PitchRuns) pitch[run.Class] += SumPowers(powers, run.From, run.To);
  for (const BinRun& run : analyser->BandRuns) band[run.Class] += SumPowers(powers, run.From, run.To);
  float flux = SumSpectralRises(magnitudes, analyser->Previous.data(), half + 1);
  // Parseval with the window's energy: the mean square of the sound, a full-scale sine 0.5.
  double windowEnergy = 3.0 * size / 8.0;
  double scale = 2.0 / (static_cast<double>(size) * windowEnergy);
  double power = total * scale;
  double pitchTotal = 0;
  for (double p : pitch) pitchTotal += p;
  for (int p = 0; p < PITCH_CLASSES; p++)
    values[p] = pitchTotal > 0 ? static_cast<float>(std::sqrt(pitch[p] / pitchTotal)) : 0;
  for (int b = 0; b < OCTAVE_BANDS; b++)
    values[PITCH_CLASSES + b] = static_cast<float>(std::log10(band[b] * scale + 1e-10));
  values[LOUDNESS] = static_cast<float>(std::log10(power + 1e-10));
  values[ONSET] = static_cast<float>(std::log10(static_cast<double>(flux) / size + 1e-6));
  *onset = flux;
  return power;
}

// Analyses `count` frames `hop` apart, the first centred on store frame `firstCentre`, after the
// frame before it (the flux compares each frame with the one before): each frame's raw features,
// onset strength and mean power. The samples are read a few frames at a time, so that a thread
// holds tens of kilobytes of them however long the run is.
void AnalyseRun(const SampleStore* store, int hop, int64_t firstCentre, int64_t count, float* values,
                float* onsets, double* powers) {
  int size = 4 * hop;
  std::vector<float> mono(static_cast<size_t>(PIECE_FRAMES * hop + size));
  FrameAnalyser analyser(size);
  OpenFrameAnalyser(store->SampleRate, &analyser);
  int64_t from = firstCentre - hop - size / 2;
  float scratch[FIND_DIMENSIONS], onset;
  // Frame -1 is the one before the first; each piece's samples start at its first frame's.
  for (int64_t first = -1; first < count; first += PIECE_FRAMES) {
    int64_t frames = std::min<int64_t>(PIECE_FRAMES, count - first);
    ReadStoreMono(store, from + (first + 1) * hop, (frames - 1) * hop + size, mono.data());
    for (int64_t i = 0; i < frames; i++) {
      int64_t frame = first + i;
      const float* samples = &mono[static_cast<size_t>(i * hop)];
      if (frame < 0) AnalyseFrame(samples, &analyser, scratch, &onset);
      else powers[frame] = AnalyseFrame(samples, &analyser, values + frame * FIND_DIMENSIONS, &onsets[frame]);
    }
  }
}

float GetWeight(int dimension) {
  if (dimension < PITCH_CLASSES) return kPitchWeight;
  if (dimension < LOUDNESS) return kBandWeight;
  return dimension == LOUDNESS ? kLoudnessWeight : kOnsetWeight;
}

// Clipped, so that a rare extreme frame counts as merely very different; silence at the mean.
void StandardiseValue(const FindFeatures* features, int d, bool sound, float* value) {
  double limit = kClip * std::sqrt(GetWeight(d));
  *value =
      sound
          ? static_cast<float>(std::clamp((*value - features->Mean[d]) * features->Factor[d], -limit, limit))
          : 0.0f;
}

// The median distance of frames with sound a few seconds or more apart, over pairs picked the
// same way every run: what a frame's distance to an unrelated one comes to in this sound.
double MeasureTypicalDistance(const FindFeatures* features) {
  enum { PAIRS = 20000 };
  std::vector<int64_t> sounding;
  for (int64_t t = 0; t < features->Count; t++)
    if (features->Sound[static_cast<size_t>(t)]) sounding.push_back(t);
  int64_t apart = features->Count / 8;
  if (sounding.size() < 2 || apart < 1) return 0;
  uint64_t state = 0x9e3779b97f4a7c15u;
  std::vector<double> distances;
  for (int i = 0; i < PAIRS * 4 && distances.size() < PAIRS; i++) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    int64_t a = sounding[static_cast<size_t>((state >> 33) % sounding.size())];
    state = state * 6364136223846793005u + 1442695040888963407u;
    int64_t b = sounding[static_cast<size_t>((state >> 33) % sounding.size())];
    if (std::llabs(a - b) < apart) continue;
    const float* x = &features->Values[static_cast<size_t>(a * FIND_DIMENSIONS)];
    const float* y = &features->Values[static_cast<size_t>(b * FIND_DIMENSIONS)];
    double d = 0;
    for (int k = 0; k < FIND_DIMENSIONS; k++) d += static_cast<double>(x[k] - y[k]) * (x[k] - y[k]);
    distances.push_back(d);
  }
  if (distances.empty()) return 0;
  // The median: a few frames far from all others (a hit, a break) do not raise it.
  std::nth_element(distances.begin(), distances.begin() + static_cast<ptrdiff_t>(distances.size() / 2),
                   distances.end());
  return distances[distances.size() / 2];
}

// Scales each dimension to zero mean and its weight's variance over the frames with sound;
// silent frames stand at the mean.
void StandardiseFeatures(FindFeatures* features) {
  for (int d = 0; d < FIND_DIMENSIONS; d++) {
    double sum = 0, squares = 0;
    int64_t count = 0;
    for (int64_t t = 0; t < features->Count; t++) {
      if (!features->Sound[static_cast<size_t>(t)]) continue;
      double v = features->Values[static_cast<size_t>(t * FIND_DIMENSIONS + d)];
      sum += v;
      squares += v * v;
      count++;
    }
    double mean = count > 0 ? sum / static_cast<double>(count) : 0;
    double variance = count > 0 ? std::max(0.0, squares / static_cast<double>(count) - mean * mean) : 0;
    // A dimension that does not vary tells no frame from another.
    bool varies = variance > 1e-10;
    float factor = varies ? static_cast<float>(std::sqrt(GetWeight(d) / variance)) : 0;
    features->Mean[d] = mean;
    features->Factor[d] = factor;
    for (int64_t t = 0; t < features->Count; t++)
      StandardiseValue(features, d, features->Sound[static_cast<size_t>(t)],
                       &features->Values[static_cast<size_t>(t * FIND_DIMENSIONS + d)]);
  }
  features->TypicalDistance = MeasureTypicalDistance(features);
}

}  // namespace

// A power of two, so that the transform (four frames long) stays quick.
int GetFindHop(uint32_t sampleRate) {
  int hop = 64;
  while (hop * 2 <= static_cast<int>(sampleRate / 40)) hop *= 2;
  return hop;
}

void ComputeFindFeatures(const SampleStore* store, int threads, FindFeatures* features) {
  int hop = GetFindHop(store->SampleRate);
  features->Source = store;
  features->Hop = hop;
  features->Count = store->FrameCount / hop;
  features->Values.assign(static_cast<size_t>(features->Count * FIND_DIMENSIONS), 0.0f);
  features->Onset.assign(static_cast<size_t>(features->Count), 0.0f);
  features->Sound.assign(static_cast<size_t>(features->Count), 0);
  std::vector<double> power(static_cast<size_t>(features->Count));
  int64_t chunks = (features->Count + CHUNK_FRAMES - 1) / CHUNK_FRAMES;
  // Every thread holds a transform and its samples; a short sound is done in a few
  // milliseconds on a few threads, and more would only add their memory.
  int64_t useful = std::max<int64_t>(1, chunks / CHUNKS_PER_THREAD);
  RunFindJobs(
      chunks, static_cast<int>(std::min<int64_t>(threads, useful)),
      [&](int64_t chunk) {
        int64_t first = chunk * CHUNK_FRAMES, last = std::min(features->Count, first + CHUNK_FRAMES);
        AnalyseRun(store, hop, first * hop, last - first,
                   &features->Values[static_cast<size_t>(first * FIND_DIMENSIONS)],
                   &features->Onset[static_cast<size_t>(first)], &power[static_cast<size_t>(first)]);
      },
      nullptr);
  double loudest = 0;
  for (double p : power) loudest = std::max(loudest, p);
  features->SilentPower = std::max(kSilentPower, loudest * kSilentBelowLoudest);
  for (int64_t t = 0; t < features->Count; t++)
    features->Sound[static_cast<size_t>(t)] = power[static_cast<size_t>(t)] > features->SilentPower;
  StandardiseFeatures(features);
  TrackFindBeats(store, threads, &features->Grid);
}

void ComputeFeatureRun(const FindFeatures* features, int64_t first, int64_t count, float* values,
                       uint8_t* sound) {
  std::vector<float> onsets(static_cast<size_t>(count));
  std::vector<double> powers(static_cast<size_t>(count));
  AnalyseRun(features->Source, features->Hop, first, count, values, onsets.data(), powers.data());
  for (int64_t i = 0; i < count; i++) {
    sound[i] = powers[static_cast<size_t>(i)] > features->SilentPower;
    for (int d = 0; d < FIND_DIMENSIONS; d++)
      StandardiseValue(features, d, sound[i], &values[i * FIND_DIMENSIONS + d]);
  }
}
