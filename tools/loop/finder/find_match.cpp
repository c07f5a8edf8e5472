// The neighbourhood match: the mean squared distance of the features of frames a loop's length
// apart, against the distance typical of unrelated frames of the sound, 1 for a match and 0
// for frames no closer than unrelated ones; silence is left out, and a neighbourhood mostly
// silent is not judged.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tools/loop/finder/internal/find_match.h"

namespace {

constexpr double kMostSilentShare = 0.25;   // of a neighbourhood, at most
constexpr double kEqualScores = 0.005;      // starts scoring this close are equally good
constexpr double kMinCoarseScore = 0.6;     // below it a match is not worth refining
constexpr double kLongerPreferred = 0.005;  // the score a loop as long as allowed gains
constexpr double kMostOfLoop = 0.75;        // of a repetition's length, what must match on
constexpr double kStillRepeats = 0.9;       // a window matching this well goes on repeating

double GetFrameDistance(const FindFeatures* f, int64_t a, int64_t b) {
  const float* x = &f->Values[static_cast<size_t>(a * FIND_DIMENSIONS)];
  const float* y = &f->Values[static_cast<size_t>(b * FIND_DIMENSIONS)];
  double d = 0;
  for (int k = 0; k < FIND_DIMENSIONS; k++) d += static_cast<double>(x[k] - y[k]) * (x[k] - y[k]);
  return d;
}

// Distances of frame t to frame t + lag for t in [First, First + Sum.size() - 1), silence left
// out, as prefix sums.
struct LagSums {
  int64_t First;
  std::vector<double> Sum;
  std::vector<int64_t> Sounding;
};

void SumLagDistances(const FindFeatures* f, int64_t lag, int64_t first, int64_t last, LagSums* sums) {
  sums->First = first;
  sums->Sum.assign(static_cast<size_t>(last - first + 1), 0.0);
  sums->Sounding.assign(sums->Sum.size(), 0);
  for (int64_t t = first; t < last; t++) {
    size_t i = static_cast<size_t>(t - first);
    bool sound = f->Sound[static_cast<size_t>(t)] && f->Sound[static_cast<size_t>(t + lag)];
    sums->Sum[i + 1] = sums->Sum[i] + (sound ? GetFrameDistance(f, t, t + lag) : 0);
    sums->Sounding[i + 1] = sums->Sounding[i] + (sound ? 1 : 0);
  }
}

// The summed distance and the frames with sound over t in [from, to).
double GetLagSum(const LagSums& sums, int64_t from, int64_t to, int64_t* sound) {
  size_t a = static_cast<size_t>(from - sums.First), b = static_cast<size_t>(to - sums.First);
  *sound = sums.Sounding[b] - sums.Sounding[a];
  return sums.Sum[b] - sums.Sum[a];
}

}  // namespace

int64_t GetHalfNeighbourhood(int64_t lag, int64_t widest) {
  return std::max<int64_t>(1, std::min(widest, lag / 3));
}

LagMatch MatchLag(const FindFeatures* f, int64_t lag, int64_t startLo, int64_t startHi, int64_t endLo,
                  int64_t endHi, int64_t endLimit, int64_t half) {
  LagMatch match = {lag, -1, -1};
  startLo = std::max({startLo, static_cast<int64_t>(0), endLo - lag});
  startHi = std::min({startHi, f->Count - lag, endHi - lag});
  if (startHi < startLo) return match;
  // Distances of frame t to frame t + lag, as prefix sums over t from `first`.
  int64_t first = std::max<int64_t>(0, startLo - half),
          last = std::min({f->Count - lag, startHi + half, endLimit - lag});
  if (last <= first) return match;
  LagSums sums;
  SumLagDistances(f, lag, first, last, &sums);
  // The score of start s, or -1 where too little of its neighbourhood holds sound; taken
  // twice from the sums rather than kept for every start.
  auto scoreAt = [&](int64_t s) {
    int64_t from = std::max(first, s - half), to = std::min(last, s + half);
    int64_t inside = to - from, sound = 0;
    if (inside < half) return -1.0;
    double sum = GetLagSum(sums, from, to, &sound);
    if (static_cast<double>(sound) < (1 - kMostSilentShare) * static_cast<double>(inside)) return -1.0;
    return std::max(0.0, 1 - sum / static_cast<double>(sound) / f->TypicalDistance);
  };
  double best = -1;
  for (int64_t s = startLo; s <= startHi; s++) best = std::max(best, scoreAt(s));
  // Of starts that match equally well, the one where sound sets in most sharply: a loop
  // starting on a beat.
  for (int64_t s = startLo; s <= startHi; s++) {
    double score = scoreAt(s);
    if (score < 0 || score < best - kEqualScores) continue;
    if (match.Start < 0 || f->Onset[static_cast<size_t>(s)] > f->Onset[static_cast<size_t>(match.Start)]) {
      match.Start = s;
      match.Score = score;
    }
  }
  return match;
}

double ScoreNeighbourhoods(const SampleStore* store, const FindFeatures* f, int64_t start, int64_t end,
                           int64_t endLimit, int64_t half, double coarse) {
  int64_t count = 2 * half;
  std::vector<float> a(static_cast<size_t>(count * FIND_DIMENSIONS)), b(a.size());
  std::vector<uint8_t> soundA(static_cast<size_t>(count)), soundB(static_cast<size_t>(count));
  ComputeFeatureRun(f, start - half * f->Hop, count, a.data(), soundA.data());
  ComputeFeatureRun(f, end - half * f->Hop, count, b.data(), soundB.data());
  double sum = 0;
  int64_t inside = 0, sound = 0;
  for (int64_t i = 0; i < count; i++) {
    int64_t offset = (i - half) * f->Hop;
    if (start + offset < 0 || end + offset >= std::min(endLimit, store->FrameCount)) continue;
    inside++;
    if (!soundA[static_cast<size_t>(i)] || !soundB[static_cast<size_t>(i)]) continue;
    sound++;
    for (int k = 0; k < FIND_DIMENSIONS; k++) {
      double d = static_cast<double>(a[static_cast<size_t>(i * FIND_DIMENSIONS + k)]) -
                 b[static_cast<size_t>(i * FIND_DIMENSIONS + k)];
      sum += d * d;
    }
  }
  if (inside < half || static_cast<double>(sound) < (1 - kMostSilentShare) * static_cast<double>(inside))
    return coarse;
  return std::max(0.0, 1 - sum / static_cast<double>(sound) / f->TypicalDistance);
}

double ScoreContinuation(const FindFeatures* f, int64_t start, int64_t lag) {
  // The best stretch of most of a loop's length (or of what the file holds of one) through the
  // start: a passage played twice matches over the whole of it but the frames whose analysis
  // windows reach across its ends, and a lag frame off its exact length.
  int64_t span = llround(kMostOfLoop * static_cast<double>(std::min(lag, f->Count - lag)));
  int64_t first = std::max<int64_t>(0, start - span), last = std::min(start + span, f->Count - lag);
  if (span <= 0 || last - first < span) return 1;
  LagSums sums;
  SumLagDistances(f, lag, first, last, &sums);
  double best = 0;
  for (int64_t from = first; from + span <= last; from++) {
    int64_t sound = 0;
    double sum = GetLagSum(sums, from, from + span, &sound);
    best = std::max(best, sound > 0 ? 1 - sum / static_cast<double>(sound) / f->TypicalDistance : 1);
  }
  return best;
}

double RankLoop(double score, int64_t length, int64_t longest) {
  return score +
         kLongerPreferred * static_cast<double>(length) / static_cast<double>(std::max<int64_t>(1, longest));
}

void SearchLags(const std::vector<int64_t>& lags, const FindSearch& search, int threads,
                const std::function<LagMatch(int64_t)>& match,
                const std::function<LoopCandidate(const LagMatch&)>& refine,
                std::vector<LoopCandidate>* candidates) {
  std::vector<LagMatch> matches(lags.size());
  RunFindJobs(
      static_cast<int64_t>(lags.size()), threads,
      [&](int64_t i) { matches[static_cast<size_t>(i)] = match(lags[static_cast<size_t>(i)]); }, nullptr);
  // The best of each loop length: lengths within the radius of a better one's are the same loop.
  auto ranked = [&](const LagMatch& m) { return RankLoop(m.Score, m.Lag, search.MaxLag); };
  std::sort(matches.begin(), matches.end(), [&](const LagMatch& a, const LagMatch& b) {
    return ranked(a) > ranked(b) || (ranked(a) == ranked(b) && a.Lag > b.Lag);
  });
  std::vector<LagMatch> kept;
  for (const LagMatch& m : matches) {
    if (m.Score < kMinCoarseScore || kept.size() >= 2 * static_cast<size_t>(search.Top)) break;
    bool copy = false;
    for (LagMatch& k : kept)
      if (std::llabs(k.Lag - m.Lag) <= search.Radius) {
        copy = true;
        if (m.Start < k.Start && m.Score >= k.Score - kEqualScores) k = m;
      }
    if (!copy) kept.push_back(m);
  }
  std::vector<LoopCandidate> refined(kept.size());
  RunFindJobs(
      static_cast<int64_t>(kept.size()), threads,
      [&](int64_t i) { refined[static_cast<size_t>(i)] = refine(kept[static_cast<size_t>(i)]); }, nullptr);
  candidates->insert(candidates->end(), refined.begin(), refined.end());
}

void MeasureRepeatRun(const FindFeatures* f, int64_t start, int64_t lag, int64_t window, int64_t* first,
                      int64_t* last) {
  LagSums sums;
  SumLagDistances(f, lag, 0, f->Count - lag, &sums);
  auto repeats = [&](int64_t from) {
    int64_t sound = 0;
    double sum = GetLagSum(sums, from, from + window, &sound);
    return sound == 0 || 1 - sum / static_cast<double>(sound) / f->TypicalDistance >= kStillRepeats;
  };
  // Window by window from the loop's start, both ways, while the frames a loop apart match.
  int64_t from = start, to = start;
  while (from - window >= 0 && repeats(from - window)) from -= window;
  while (to + window <= f->Count - lag && repeats(to)) to += window;
  *first = from;
  *last = to + lag;
}

int64_t SnapToBeat(const FindFeatures* f, int64_t frame, double reach) {
  const FindBeats& grid = f->Grid;
  if (grid.Period <= 0) return frame;
  double beat =
      grid.Phase + std::round((static_cast<double>(frame) - grid.Phase) / grid.Period) * grid.Period;
  return std::fabs(beat - static_cast<double>(frame)) <= reach && beat >= 0 ? llround(beat) : frame;
}
