// The music's grid for the finder: aubio's beat tracker run over the sound in overlapping
// pieces side by side, and one steady beat period fitted to the beats it marks, so that loop
// lengths can be whole numbers of bars.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "tools/loop/finder/find_memory.h"
#include "tools/loop/finder/internal/beat_tracker.h"
#include "tools/loop/finder/loop_finder.h"
#include "tools/loop/finder/store_frames.h"

namespace {

enum { TRACKER_HOP = 256, TRACKER_WINDOW = 1024 };
// Each piece is tracked on its own after a lead-in long enough for the tracker to settle on
// the tempo; the beats of the lead-in are the piece before's.
constexpr double kPieceSeconds = 40, kLeadInSeconds = 12;
constexpr double kSlowestBpm = 50, kFastestBpm = 220;
constexpr double kBeatReachMs = 30;  // how far from aubio's beat its note is looked for
constexpr double kLeastRise = 2;     // the energy an onset at least multiplies by
constexpr double kTightMs = 2;       // a note this close to the grid is on it

// The beats aubio marks in store frames [from, to), tracking from `leadFrom` on.
void TrackPiece(const SampleStore* store, int64_t leadFrom, int64_t from, int64_t to,
                std::vector<int64_t>* beats) {
  EnsureFindRoom(static_cast<size_t>(TRACKER_WINDOW) * 256);
  BeatTracker* tracker = OpenBeatTracker(TRACKER_WINDOW, TRACKER_HOP, store->SampleRate);
  float input[TRACKER_HOP];
  for (int64_t at = leadFrom; at < to; at += TRACKER_HOP) {
    ReadStoreMono(store, at, TRACKER_HOP, input);
    int64_t last = 0;
    if (TrackBeatStep(tracker, input, &last) == 0) continue;
    int64_t beat = leadFrom + last;
    if (beat >= from && beat < to) beats->push_back(beat);
  }
  CloseBeatTracker(tracker);
}

// The frame where sound sets in most sharply within kBeatReachMs of `beat`: where the energy of
// the millisecond after it most exceeds that of the millisecond before. aubio places its beats
// on its own hop and period, some milliseconds off the notes; the grid is fitted to the notes.
// -1 where nothing sets in there.
int64_t RefineBeat(const SampleStore* store, int64_t beat) {
  int64_t window = std::max<int64_t>(8, store->SampleRate / 1000),
          reach = static_cast<int64_t>(kBeatReachMs * store->SampleRate / 1000);
  int64_t from = beat - reach - window, count = 2 * (reach + window) + 1;
  std::vector<float> mono(static_cast<size_t>(count));
  ReadStoreMono(store, from, count, mono.data());
  std::vector<double> energy(static_cast<size_t>(count + 1), 0.0);
  // The step from sample to sample: an attack, a struck note or a drum, stands out of the
  // low notes that sound on through it.
  for (int64_t i = 0; i < count; i++) {
    double step =
        i > 0 ? static_cast<double>(mono[static_cast<size_t>(i)]) - mono[static_cast<size_t>(i - 1)] : 0;
    energy[static_cast<size_t>(i + 1)] = energy[static_cast<size_t>(i)] + step * step;
  }
  auto sum = [&](int64_t a, int64_t b) {
    return energy[static_cast<size_t>(b)] - energy[static_cast<size_t>(a)];
  };
  int64_t best = -1;
  double bestRise = kLeastRise;
  for (int64_t at = window; at + window <= count; at++) {
    double before = sum(at - window, at), after = sum(at, at + window);
    double rise =
        after /
        (before + 1e-3 * sum(0, count) / static_cast<double>(count) * static_cast<double>(window) + 1e-12);
    if (rise > bestRise) {
      bestRise = rise;
      best = from + at;
    }
  }
  return best;
}

// The median of the gaps between consecutive beats that lie within the tempo range.
double GetMedianGap(const std::vector<int64_t>& beats, double slowest, double fastest) {
  std::vector<double> gaps;
  for (size_t i = 1; i < beats.size(); i++) {
    double gap = static_cast<double>(beats[i] - beats[i - 1]);
    if (gap >= fastest && gap <= slowest) gaps.push_back(gap);
  }
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<ptrdiff_t>(gaps.size() / 2), gaps.end());
  return gaps[gaps.size() / 2];
}

// One least-squares fit of beat k at phase + k x period to the beats from `from` on within `span`
// of it, each given the index of the grid point nearest it, those farther than `tolerance` from
// it left out: false where too few are left to fit, the share on the grid set all the same.
bool FitGridOnce(const std::vector<int64_t>& beats, size_t from, double span, double tolerance, double* phase,
                 double* period, double* onGrid) {
  double n = 0, sk = 0, sb = 0, skk = 0, skb = 0, all = 0;
  for (size_t i = from; i < beats.size(); i++) {
    double at = static_cast<double>(beats[i]);
    if (at - static_cast<double>(beats[from]) > span) break;
    all++;
    double k = std::round((at - *phase) / *period);
    if (std::fabs(at - (*phase + k * *period)) > tolerance) continue;
    n++;
    sk += k;
    sb += at;
    skk += k * k;
    skb += k * at;
  }
  double det = n * skk - sk * sk;
  *onGrid = all > 0 ? n / all : 0;
  if (n < 8 || det <= 0) return false;
  *period = (n * skb - sk * sb) / det;
  *phase = (sb - *period * sk) / n;
  return true;
}

// Fits the grid to the beats. A fit starts on a few beats and takes twice as many each round,
// so that the period is known well enough by the time an index far from the first is given;
// it starts from the first beat where the tracker has settled on the tempo (where the first
// few fit). Then beats off the notes' grid by more than `tight` frames (a beat placed on a note
// between the beats) are left out, so that the period holds to a frame over the file.
void FitGrid(const std::vector<int64_t>& beats, double gap, double tight, FindBeats* grid) {
  enum { SETTLING_STEP = 8 };
  double last = static_cast<double>(beats.back());
  for (size_t from = 0; from + 8 <= beats.size(); from += SETTLING_STEP) {
    double phase = static_cast<double>(beats[from]), period = gap, onGrid = 0;
    bool fitted = true;
    for (double span = 16 * period; fitted; span *= 2) {
      fitted = FitGridOnce(beats, from, span, period / 6, &phase, &period, &onGrid);
      if (static_cast<double>(beats[from]) + span >= last) break;
    }
    if (!fitted) continue;
    for (int round = 0; round < 2; round++)
      if (!FitGridOnce(beats, 0, last, tight, &phase, &period, &onGrid)) break;
    // The share of the notes found at the tracker's beats that lie on the grid to `tight`:
    // near 1 for music played to a clock, low where the tracker followed noise or rubato.
    grid->OnGrid = onGrid;
    grid->Period = period;
    grid->Phase = phase - std::floor(phase / period) * period;
    return;
  }
}

}  // namespace

void TrackFindBeats(const SampleStore* store, int threads, FindBeats* grid) {
  *grid = FindBeats{};
  double rate = store->SampleRate;
  int64_t piece = static_cast<int64_t>(kPieceSeconds * rate),
          lead = static_cast<int64_t>(kLeadInSeconds * rate);
  int64_t pieces = std::max<int64_t>(1, (store->FrameCount + piece - 1) / piece);
  std::vector<std::vector<int64_t>> found(static_cast<size_t>(pieces));
  RunFindJobs(
      pieces, threads,
      [&](int64_t i) {
        int64_t from = i * piece, to = std::min(store->FrameCount, from + piece);
        TrackPiece(store, std::max<int64_t>(0, from - lead), from, to, &found[static_cast<size_t>(i)]);
      },
      nullptr);
  for (const std::vector<int64_t>& beats : found)
    for (int64_t beat : beats) {
      int64_t note = RefineBeat(store, beat);
      if (note >= 0 && (grid->Beats.empty() || note > grid->Beats.back())) grid->Beats.push_back(note);
    }
  double gap = GetMedianGap(grid->Beats, 60 * rate / kSlowestBpm, 60 * rate / kFastestBpm);
  if (gap > 0 && grid->Beats.size() >= 8) FitGrid(grid->Beats, gap, kTightMs * rate / 1000, grid);
}
