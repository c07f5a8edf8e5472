// The candidates of a sound, of every kind, ranked by one score: repetitions inside it (for
// each loop length worth a look, the start whose neighbourhood matches the one a loop length
// later best), bodies that end where the music ends (judged by the music before both ends, and
// after them where a tail follows), and the whole of the music (judged by its join). Each is
// refined to the frame by the seam measure. What the ranking keeps:
// - one score from 0 to 1 orders all kinds; the whole of the music gains kEndAnchored on it,
//   since a soundtrack's files are made to loop as a whole, so it comes first unless its join is
//   plainly broken or a repetition inside matches as closely as unchanged audio does;
// - near-copies of one length (within kLagRadiusSeconds) are kept once, the better scored;
//   of two scoring within kEqualScores, the earlier start;
// - among starts scoring within kEqualScores, the one on the sharpest onset;
// - among near-equal scores, the longer loop (up to kLongerPreferred for the longest).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/loop/finder/internal/find_join.h"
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
constexpr double kEndAnchored = 0.03;        // what a loop ending where the music ends gains
constexpr double kEndSearchSeconds = 3.5;    // a loop ending this close to the file's end ends with it,
constexpr double kEndSearchShare = 0.125;    // or this share of the file in a short one
constexpr double kTailSeconds = 1.5;         // how far before the end a whole-file loop may end
constexpr double kLeadInSeconds = 1.0;       // a start this close to the first sound leaves out a lead-in
// A join judged alone is weaker evidence than music that repeats: at best it scores as a
// repetition of lossy music does, its worst down to where nothing is offered.
constexpr double kBestJoin = 0.95, kJoinSpan = 0.05;
constexpr double kJoinShare = 10;      // a join no worse than a tenth of the file's beats is a good one
constexpr double kRefinedShare = 0.5;  // of a whole-file loop's mismatch, a refinement leaves at most
constexpr double kOnGridBeats = 0.05;  // a length this close to whole beats is on the grid
constexpr double kOffGridCost = 0.2;   // what a length half a beat off the grid costs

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
  ComputeFeatureRun(f, start - half * f->Hop, count, a.data(), soundA.data());
  ComputeFeatureRun(f, end - half * f->Hop, count, b.data(), soundB.data());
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
  // A start within an analysis frame of a beat is that beat: the frame of the grid, not the hop's.
  const FindBeats& grid = f->Grid;
  if (grid.Period > 0) {
    double beat =
        grid.Phase + std::round((static_cast<double>(c.StartFrame) - grid.Phase) / grid.Period) * grid.Period;
    if (std::fabs(beat - static_cast<double>(c.StartFrame)) <= f->Hop && beat >= 0)
      c.StartFrame = llround(beat);
  }
  int64_t reach = std::max<int64_t>(1, windowMs * store->SampleRate / 1000);
  c.EndFrame = RefineLoopEnd(store, c.StartFrame, c.StartFrame + match.Lag * f->Hop, reach, &c.Seam);
  MeasureSeamJump(store, c.StartFrame, c.EndFrame, &c.Jump);
  c.Score = ScoreNeighbourhoods(store, f, c.StartFrame, c.EndFrame, half, match.Score);
  return c;
}

// The lags of a search for loops ending near the file's end: every whole number of beats,
// and a frame either side, where the music has a steady beat; every lag where it has none.
void SelectGridLags(const FindFeatures* f, int64_t minLag, int64_t maxLag, std::vector<int64_t>* lags) {
  lags->clear();
  double beat = f->Grid.Period / f->Hop;
  if (beat <= 0) {
    for (int64_t lag = minLag; lag <= maxLag; lag++) lags->push_back(lag);
    return;
  }
  for (int64_t k = std::max<int64_t>(1, static_cast<int64_t>(std::floor(static_cast<double>(minLag) / beat)));
       static_cast<double>(k) * beat <= static_cast<double>(maxLag) + 1; k++)
    for (int64_t lag = llround(static_cast<double>(k) * beat) - 1;
         lag <= llround(static_cast<double>(k) * beat) + 1; lag++)
      if (lag >= minLag && lag <= maxLag && (lags->empty() || lags->back() < lag)) lags->push_back(lag);
}

// The first frame of sound, in store frames; the first beat of the grid at or after it where
// that lies within a lead-in of it.
int64_t FindFirstSound(const FindFeatures* f) {
  int64_t t = 0;
  while (t < f->Count && !f->Sound[static_cast<size_t>(t)]) t++;
  return t * f->Hop;
}

// How far the length of a loop lies off the grid, in beats, 0 to a half; 0 with no grid.
double GetOffGrid(const FindFeatures* f, int64_t length) {
  if (f->Grid.Period <= 0) return 0;
  double beats = static_cast<double>(length) / f->Grid.Period;
  // The fitted period is good to some milliseconds over a file: within that a length is on it.
  return std::max(0.0, std::fabs(beats - std::round(beats)) - kOnGridBeats);
}

// How well the frames from analysis frame `end` to the file's end (a tail) match as many from
// `start`, 0 to 1, and how much of the tail's evidence there is: `*weight` 0 with no tail,
// 1 for a tail of a second or more.
double ScoreTail(const FindFeatures* f, int64_t start, int64_t end, double framesPerSecond, double* weight) {
  double sum = 0;
  int64_t sound = 0;
  for (int64_t t = end; t < f->Count && start + t - end < f->Count; t++) {
    if (!f->Sound[static_cast<size_t>(t)] || !f->Sound[static_cast<size_t>(start + t - end)]) continue;
    const float* a = &f->Values[static_cast<size_t>(t * FIND_DIMENSIONS)];
    const float* b = &f->Values[static_cast<size_t>((start + t - end) * FIND_DIMENSIONS)];
    for (int k = 0; k < FIND_DIMENSIONS; k++) sum += static_cast<double>(a[k] - b[k]) * (a[k] - b[k]);
    sound++;
  }
  *weight = std::min(1.0, static_cast<double>(sound) / framesPerSecond);
  return sound > 0 ? std::max(0.0, 1 - sum / static_cast<double>(sound) / f->TypicalDistance) : 0;
}

// The whole of the music as loops: from the file's start, or the first sound or the first beat
// after a lead-in, to the file's end or a beat of the grid shortly before it. Each is scored by
// the tail after its end where there is one (what the file plays after the last bar against
// what follows the start), else by its join against the file's own beats; a length off the
// grid costs as much as the grid is to be trusted.
void AddWholeLoops(const SampleStore* store, const FindFeatures* f, int64_t minLength, int64_t maxLength,
                   std::vector<LoopCandidate>* whole) {
  std::vector<double> steps;
  MeasureBeatSteps(f, &steps);
  int64_t frames = store->FrameCount, rate = store->SampleRate;
  int64_t first = FindFirstSound(f);
  std::vector<int64_t> starts = {0};
  if (first > 0 && first <= kLeadInSeconds * rate) starts.push_back(first);
  const FindBeats& grid = f->Grid;
  if (grid.Period > 0) {
    double beat =
        grid.Phase + std::ceil((static_cast<double>(first) - grid.Phase) / grid.Period) * grid.Period;
    if (beat > 0 && beat <= static_cast<double>(first) + kLeadInSeconds * rate)
      starts.push_back(llround(beat));
  }
  double framesPerSecond = static_cast<double>(rate) / f->Hop;
  for (int64_t start : starts) {
    std::vector<int64_t> ends = {frames};
    if (grid.Period > 0)
      for (double k = std::floor(static_cast<double>(frames - start) / grid.Period);
           static_cast<double>(start) + k * grid.Period >= static_cast<double>(frames) - kTailSeconds * rate;
           k--)
        ends.push_back(start + llround(k * grid.Period));
    // No end in silence but the file's: a loop of the music leaves out a tail of silence.
    auto silentAt = [&](int64_t frame) {
      int64_t t = std::clamp<int64_t>(frame / f->Hop, 0, f->Count - 1);
      return !f->Sound[static_cast<size_t>(t)];
    };
    for (int64_t end : ends) {
      int64_t length = end - start;
      if (length < minLength || length > maxLength || end > frames ||
          (end < frames && silentAt(end - f->Hop)))
        continue;
      LoopCandidate c = {};
      c.StartFrame = start;
      c.EndFrame = end;
      int64_t at = llround(static_cast<double>(start) / f->Hop),
              to = llround(static_cast<double>(end) / f->Hop);
      double weight = 0, tail = ScoreTail(f, at, to, framesPerSecond, &weight);
      double join =
          kBestJoin - kJoinSpan * (1 - std::min(1.0, kJoinShare * ScoreFeatureJoin(f, steps, at, to)));
      c.Score = weight * tail + (1 - weight) * join - kOffGridCost * grid.OnGrid * 2 * GetOffGrid(f, length);
      whole->push_back(c);
    }
  }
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
  // Repetitions inside the file, and loops ending where the file ends (their start wherever the
  // music before both ends, and the tail after, match best).
  std::vector<int64_t> lags, endLags;
  if (options->Near)
    for (int64_t lag = minLag; lag <= maxLag; lag++) lags.push_back(lag);
  else SelectLoopLags(f, minLag, maxLag, radius, threads, &lags);
  int64_t endSearch = llround(std::min(kEndSearchSeconds, kEndSearchShare * seconds) * framesPerSecond);
  if (!nearEnd) SelectGridLags(f, minLag, maxLag, &endLags);
  std::vector<LagMatch> matches(lags.size() + endLags.size());
  RunFindJobs(
      static_cast<int64_t>(matches.size()), threads,
      [&](int64_t i) {
        bool inside = i < static_cast<int64_t>(lags.size());
        int64_t lag = inside ? lags[static_cast<size_t>(i)] : endLags[static_cast<size_t>(i) - lags.size()];
        matches[static_cast<size_t>(i)] =
            inside ? MatchLag(f, lag, startLo, startHi, endLo, endHi, GetHalfNeighbourhood(lag, widest))
                   : MatchLag(f, lag, startLo, startHi, f->Count - endSearch, f->Count,
                              GetHalfNeighbourhood(lag, widest));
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
    for (LagMatch& k : kept)
      if (std::llabs(k.Lag - m.Lag) <= radius) {
        copy = true;
        if (m.Start < k.Start && m.Score >= k.Score - kEqualScores) k = m;
      }
    if (!copy) kept.push_back(m);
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
  int64_t reach = std::max<int64_t>(1, options->WindowMs * store->SampleRate / 1000);
  if (!options->Near) {
    std::vector<LoopCandidate> whole;
    AddWholeLoops(store, f, llround(minLength * rate), llround(maxLength * rate), &whole);
    RunFindJobs(
        static_cast<int64_t>(whole.size()), threads,
        [&](int64_t i) {
          LoopCandidate& c = whole[static_cast<size_t>(i)];
          // The join alone is weak evidence for moving an end off its bar line: a refinement
          // counts only within one window and where it halves the mismatch at least.
          SeamMismatch here, there;
          MeasureSeamMismatch(store, c.StartFrame, c.EndFrame, &here);
          int64_t refined = RefineLoopEnd(store, c.StartFrame, c.EndFrame, reach, &there);
          bool better = GetSeamMismatchTotal(&there) < kRefinedShare * GetSeamMismatchTotal(&here);
          c.EndFrame = std::llabs(refined - c.EndFrame) <= reach && better ? refined : c.EndFrame;
          c.Seam = c.EndFrame == refined ? there : here;
          MeasureSeamJump(store, c.StartFrame, c.EndFrame, &c.Jump);
        },
        nullptr);
    all.insert(all.end(), whole.begin(), whole.end());
  }
  // Each by where it lies: the whole music, a body to the end, or a stretch inside.
  int64_t firstSound = FindFirstSound(f), lastEnd = store->FrameCount - endSearch * f->Hop;
  for (LoopCandidate& c : all) {
    bool anchored = c.EndFrame >= lastEnd;
    c.Kind = !anchored                                                     ? LOOP_KIND_INSIDE
             : c.StartFrame <= firstSound + llround(kLeadInSeconds * rate) ? LOOP_KIND_WHOLE
                                                                           : LOOP_KIND_TO_END;
    if (c.Kind == LOOP_KIND_WHOLE) c.Score = std::min(1.0, c.Score + kEndAnchored);
  }
  double longest = static_cast<double>(maxLag) * f->Hop;
  auto rankedLoop = [&](const LoopCandidate& c) {
    return c.Score + kLongerPreferred * static_cast<double>(c.EndFrame - c.StartFrame) / longest;
  };
  std::stable_sort(all.begin(), all.end(), [&](const LoopCandidate& a, const LoopCandidate& b) {
    return rankedLoop(a) > rankedLoop(b);
  });
  // Two matches may refine to one loop, and loops of one length are near-copies; the better
  // ranked stays.
  int64_t sameLength = llround(kLagRadiusSeconds * rate);
  for (const LoopCandidate& c : all) {
    bool copy = false;
    for (const LoopCandidate& k : *candidates)
      copy = copy || std::llabs((k.EndFrame - k.StartFrame) - (c.EndFrame - c.StartFrame)) <= sameLength;
    if (!copy && c.Score >= kMinScore && static_cast<int>(candidates->size()) < options->Top)
      candidates->push_back(c);
  }
  if (candidates->empty())
    *problem = options->Near ? "no repetition near the given points is worth offering"
                             : "no stretch repeats closely enough to loop";
}
