// The music's grid for the finder: aubio's beat tracker run over the sound in overlapping
// pieces side by side, and one steady beat period fitted to the beats it marks, so that loop
// lengths can be whole numbers of bars.
#include <algorithm>
#include <cmath>
#include <new>

#include "tools/loop/finder/find_memory.h"
#include "tools/loop/finder/internal/beat_tracker.h"
#include "tools/loop/finder/internal/store_frames.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

enum { TRACKER_HOP = 256, TRACKER_WINDOW = 1024 };
// Each piece is tracked on its own after a lead-in long enough for the tracker to settle on
// the tempo; the beats of the lead-in are the piece before's.
constexpr double kPieceSeconds = 40, kLeadInSeconds = 12;
constexpr double kSlowestBpm = 50, kFastestBpm = 220;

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

// Fits beat k at phase + k x period to the beats by least squares, each beat given the index
// of the grid point nearest it and those far from every grid point left out. The fit starts
// on the first beats and takes twice as many each round, so that the period is known well
// enough by the time an index far from the first beat is given.
void FitGrid(const std::vector<int64_t>& beats, double period, FindBeats* grid) {
  double phase = static_cast<double>(beats[0]);
  double last = static_cast<double>(beats.back());
  for (double span = 16 * period;; span *= 2) {
    double n = 0, sk = 0, sb = 0, skk = 0, skb = 0, all = 0;
    for (int64_t beat : beats) {
      double at = static_cast<double>(beat);
      if (at - static_cast<double>(beats[0]) > span) break;
      all++;
      double k = std::round((at - phase) / period);
      if (std::fabs(at - (phase + k * period)) > period / 6) continue;
      n++;
      sk += k;
      sb += at;
      skk += k * k;
      skb += k * at;
    }
    double det = n * skk - sk * sk;
    if (n < 8 || det <= 0) return;
    period = (n * skb - sk * sb) / det;
    phase = (sb - period * sk) / n;
    grid->Period = period;
    grid->Phase = phase - std::floor(phase / period) * period;
    grid->OnGrid = n / all;
    if (static_cast<double>(beats[0]) + span >= last) return;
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
    grid->Beats.insert(grid->Beats.end(), beats.begin(), beats.end());
  double gap = GetMedianGap(grid->Beats, 60 * rate / kSlowestBpm, 60 * rate / kFastestBpm);
  if (gap > 0 && grid->Beats.size() >= 8) FitGrid(grid->Beats, gap, grid);
}
