// The candidates of a sound: for each loop length worth a look, the start whose neighbourhood
// of several seconds matches the one a loop length later best; ranked, near-copies dropped,
// and each refined to the frame by the seam measure.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/loop/finder/internal/find_lags.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

constexpr double kNeighbourhoodSeconds = 4;  // compared before and after each end, at most
constexpr double kShortestSeconds = 2;       // the shortest loop looked for unless asked otherwise
constexpr double kLagRadiusSeconds = 0.25;   // lengths this close are one loop
constexpr double kMinScore = 0.9;            // below it a repetition is not worth offering
constexpr double kMinCoarseScore = 0.6;      // below it a match is not worth refining
constexpr double kLongerPreferred = 0.02;    // the score a loop as long as allowed gains
constexpr double kEqualScores = 0.005;       // starts scoring this close are equally good
constexpr double kMostSilentShare = 0.25;    // of a neighbourhood, at most

// Frames compared each side of the ends of a loop `lag` frames long: a third of the loop, so
// that a stretch played twice and no more matches wholly over a third of its starts.
int64_t GetHalfNeighbourhood(int64_t lag, int64_t widest) {
  return std::max<int64_t>(1, std::min(widest, lag / 3));
}

struct LagMatch {
  int64_t Lag;
  int64_t Start;  // in analysis frames
  double Score;
};

// The best start from `startLo` to `startHi` for a loop `lag` frames long whose end lies
// from `endLo` to `endHi`; its score is -1 where none can be judged.
LagMatch MatchLag(const FindFeatures* f, int64_t lag, int64_t startLo, int64_t startHi, int64_t endLo,
                  int64_t endHi, int64_t half) {
  LagMatch match = {lag, -1, -1};
  startLo = std::max({startLo, static_cast<int64_t>(0), endLo - lag});
  startHi = std::min({startHi, f->Count - lag, endHi - lag});
  if (startHi < startLo) return match;
  // Distances of frame t to frame t + lag, as prefix sums over t from `first`.
  int64_t first = std::max<int64_t>(0, startLo - half), last = std::min(f->Count - lag, startHi + half);
  std::vector<double> sum(static_cast<size_t>(last - first + 1), 0.0);
  std::vector<int32_t> sounding(sum.size(), 0);
  for (int64_t t = first; t < last; t++) {
    const float* a = &f->Values[static_cast<size_t>(t * FIND_DIMENSIONS)];
    const float* b = &f->Values[static_cast<size_t>((t + lag) * FIND_DIMENSIONS)];
    double d = 0;
    for (int k = 0; k < FIND_DIMENSIONS; k++) d += static_cast<double>(a[k] - b[k]) * (a[k] - b[k]);
    bool sound = f->Sound[static_cast<size_t>(t)] && f->Sound[static_cast<size_t>(t + lag)];
    sum[static_cast<size_t>(t - first + 1)] = sum[static_cast<size_t>(t - first)] + (sound ? d : 0);
    sounding[static_cast<size_t>(t - first + 1)] = sounding[static_cast<size_t>(t - first)] + (sound ? 1 : 0);
  }
  // The score of start s, or -1 where too little of its neighbourhood holds sound; taken
  // twice from the sums rather than kept for every start.
  auto scoreAt = [&](int64_t s) {
    int64_t from = std::max(first, s - half), to = std::min(last, s + half);
    int64_t inside = to - from;
    if (inside < half) return -1.0;
    int64_t sound = sounding[static_cast<size_t>(to - first)] - sounding[static_cast<size_t>(from - first)];
    if (static_cast<double>(sound) < (1 - kMostSilentShare) * static_cast<double>(inside)) return -1.0;
    double mean = (sum[static_cast<size_t>(to - first)] - sum[static_cast<size_t>(from - first)]) /
                  static_cast<double>(sound);
    return std::max(0.0, 1 - mean / f->TypicalDistance);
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

// The score of the wrap from `end` to `start` from features taken at those very frames, so that
// a loop whose length is no whole number of analysis frames scores as its sound deserves; the
// coarse score where too little of the neighbourhoods lies inside the sound.
double ScoreNeighbourhoods(const SampleStore* store, const FindFeatures* f, int64_t start, int64_t end,
                           int64_t half, double coarse) {
  int64_t count = 2 * half;
  std::vector<float> a(static_cast<size_t>(count * FIND_DIMENSIONS)), b(a.size());
  std::vector<uint8_t> soundA(static_cast<size_t>(count)), soundB(static_cast<size_t>(count));
  ComputeFeatureRun(store, f, start - half * f->Hop, count, a.data(), soundA.data());
  ComputeFeatureRun(store, f, end - half * f->Hop, count, b.data(), soundB.data());
  double sum = 0;
  int64_t inside = 0, sound = 0;
  for (int64_t i = 0; i < count; i++) {
    int64_t offset = (i - half) * f->Hop;
    if (start + offset < 0 || end + offset >= store->FrameCount) continue;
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

// Refines a match to frames: the end the seam measure's optimum near a loop length after the
// start, and the score taken at those frames.
LoopCandidate RefineMatch(const SampleStore* store, const FindFeatures* f, const LagMatch& match,
                          int64_t windowMs, int64_t half) {
  LoopCandidate c;
  c.Kind = LOOP_KIND_INSIDE;
  c.StartFrame = match.Start * f->Hop;
  int64_t reach = std::max<int64_t>(1, windowMs * store->SampleRate / 1000);
  c.EndFrame = RefineLoopEnd(store, c.StartFrame, c.StartFrame + match.Lag * f->Hop, reach, &c.Seam);
  MeasureSeamJump(store, c.StartFrame, c.EndFrame, &c.Jump);
  c.Score = ScoreNeighbourhoods(store, f, c.StartFrame, c.EndFrame, half, match.Score);
  return c;
}

}  // namespace

const char* GetLoopKindName(LoopKind kind) {
  switch (kind) {
    case LOOP_KIND_WHOLE: return "whole file";
    case LOOP_KIND_TO_END: return "to the end";
    case LOOP_KIND_INSIDE: return "inside";
  }
  return "inside";
}

void FindLoopCandidates(const SampleStore* store, const FindFeatures* f, const FindOptions* options,
                        int threads, std::vector<LoopCandidate>* candidates, std::string* problem) {
  candidates->clear();
  double rate = store->SampleRate, framesPerSecond = rate / f->Hop;
  double seconds = static_cast<double>(store->FrameCount) / rate;
  bool nearEnd = options->Near && options->NearEndMs >= 0;
  double minLength = options->MinLengthSeconds >= 0 ? options->MinLengthSeconds
                     : nearEnd                      ? kShortestSeconds
                                                    : std::max(kShortestSeconds, 0.2 * seconds);
  double maxLength = options->MaxLengthSeconds >= 0 ? options->MaxLengthSeconds : seconds;
  int64_t widest = std::max<int64_t>(1, llround(kNeighbourhoodSeconds * framesPerSecond));
  int64_t minLag = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(minLength * framesPerSecond)));
  int64_t maxLag =
      std::min<int64_t>(f->Count - 1, static_cast<int64_t>(std::floor(maxLength * framesPerSecond)));
  int64_t startLo = 0, startHi = f->Count, endLo = 0, endHi = f->Count;
  int64_t nearFrames = llround(static_cast<double>(FIND_NEAR_MS) / 1000 * framesPerSecond);
  if (options->Near) {
    int64_t at = llround(static_cast<double>(options->NearStartMs) / 1000 * framesPerSecond);
    startLo = at - nearFrames;
    startHi = at + nearFrames;
  }
  if (nearEnd) {
    int64_t at = llround(static_cast<double>(options->NearEndMs) / 1000 * framesPerSecond);
    endLo = at - nearFrames;
    endHi = at + nearFrames;
    minLag = std::max(minLag, endLo - startHi);
    maxLag = std::min(maxLag, endHi - startLo);
  }
  char text[160];
  // A loop needs its length and a neighbourhood either side to be judged at all.
  if (minLag > maxLag || f->Count < minLag + 2 * GetHalfNeighbourhood(minLag, widest)) {
    snprintf(text, sizeof text, "too short for a loop of %.1f s or more to repeat", minLength);
    *problem = text;
    return;
  }
  if (f->TypicalDistance <= 0) {
    *problem = "silent, or the same sound throughout: nothing to loop";
    return;
  }
  int64_t radius = std::max<int64_t>(1, llround(kLagRadiusSeconds * framesPerSecond));
  std::vector<int64_t> lags;
  if (options->Near)
    for (int64_t lag = minLag; lag <= maxLag; lag++) lags.push_back(lag);
  else SelectLoopLags(f, minLag, maxLag, radius, threads, &lags);
  std::vector<LagMatch> matches(lags.size());
  RunFindJobs(
      static_cast<int64_t>(lags.size()), threads,
      [&](int64_t i) {
        int64_t lag = lags[static_cast<size_t>(i)];
        matches[static_cast<size_t>(i)] =
            MatchLag(f, lag, startLo, startHi, endLo, endHi, GetHalfNeighbourhood(lag, widest));
      },
      nullptr);
  auto ranked = [&](const LagMatch& m) {
    return m.Score + kLongerPreferred * static_cast<double>(m.Lag) / static_cast<double>(maxLag);
  };
  std::sort(matches.begin(), matches.end(), [&](const LagMatch& a, const LagMatch& b) {
    return ranked(a) > ranked(b) || (ranked(a) == ranked(b) && a.Lag > b.Lag);
  });
  // One candidate per loop length: lengths close to a better one's are the same loop.
  std::vector<LagMatch> kept;
  size_t refined = static_cast<size_t>(std::max(1, options->Top)) * 2;
  for (const LagMatch& m : matches) {
    if (m.Score < kMinCoarseScore || kept.size() >= refined) break;
    bool copy = false;
    for (const LagMatch& k : kept) copy = copy || std::llabs(k.Lag - m.Lag) <= radius;
    if (!copy) kept.push_back(m);
  }
  if (kept.empty()) {
    *problem = options->Near ? "no repetition near the given points is worth offering"
                             : "no stretch repeats closely enough to loop";
    return;
  }
  std::vector<LoopCandidate> all(kept.size());
  RunFindJobs(
      static_cast<int64_t>(kept.size()), threads,
      [&](int64_t i) {
        const LagMatch& m = kept[static_cast<size_t>(i)];
        all[static_cast<size_t>(i)] =
            RefineMatch(store, f, m, options->WindowMs, GetHalfNeighbourhood(m.Lag, widest));
      },
      nullptr);
  double longest = static_cast<double>(maxLag) * f->Hop;
  auto rankedLoop = [&](const LoopCandidate& c) {
    return c.Score + kLongerPreferred * static_cast<double>(c.EndFrame - c.StartFrame) / longest;
  };
  std::stable_sort(all.begin(), all.end(), [&](const LoopCandidate& a, const LoopCandidate& b) {
    return rankedLoop(a) > rankedLoop(b);
  });
  // Two matches may refine to one loop; the better ranked stays.
  for (const LoopCandidate& c : all) {
    bool copy = false;
    for (const LoopCandidate& k : *candidates)
      copy = copy || (k.StartFrame == c.StartFrame && k.EndFrame == c.EndFrame);
    if (!copy && c.Score >= kMinScore && static_cast<int>(candidates->size()) < options->Top)
      candidates->push_back(c);
  }
  if (candidates->empty())
    *problem = options->Near ? "no repetition near the given points is worth offering"
                             : "no stretch repeats closely enough to loop";
}
