// The candidates of a sound, of every kind, ranked by one score: repetitions inside it (for
// each loop length worth a look, the start whose neighbourhood matches the one a loop length
// later best), bodies that end where the music ends, and the whole of the music. What the
// ranking keeps:
// - one score from 0 to 1 orders all kinds; a repetition inside counts only as far as the file
//   goes on after its end as it went on after its start, so that a passage played again inside
//   a piece that then goes elsewhere does not pass for its loop;
// - near-copies of one length (within kLagRadiusSeconds) are kept once, the better ranked;
//   of two scoring within kEqualScores, the earlier start;
// - among starts scoring within kEqualScores, the one on the sharpest onset;
// - among near-equal scores, the longer loop (RankLoop).
#include <algorithm>
#include <cmath>

#include "base/frame_time.h"
#include "tools/loop/finder/internal/find_anchored.h"
#include "tools/loop/finder/internal/find_lags.h"
#include "tools/loop/finder/internal/find_match.h"
#include "tools/loop/finder/internal/find_problem.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

constexpr double kNeighbourhoodSeconds = 4;  // compared before and after each end, at most
constexpr double kShortestSeconds = 2;       // the shortest loop looked for, whatever the music
constexpr double kShortestBeats = 8;         // and where it has a beat, two bars of four
constexpr double kUnbeatenSeconds = 4;       // or where it has none
constexpr double kLagRadiusSeconds = 0.25;   // lengths this close are one loop
constexpr double kMinScore = 0.9;            // below it a loop is not worth offering
constexpr double kEqualScores = 0.005;       // loops scoring this close are equally good
constexpr double kGoesOn = 0.95;             // a repetition that goes on matching this well is a loop
constexpr double kGoesElsewhere = 0.03;      // what one followed by other music than an outro loses
constexpr double kOutroSeconds = 8, kOutroShare = 0.25;  // an outro: this long, or this share of the loop
constexpr double kRepeatWindowSeconds = 1;  // the music after a repetition compared a second at a time

// Refines a repetition to frames: its start on the beat it lies at, the end the seam measure's
// optimum near a loop length after it, and the score taken at those frames.
LoopCandidate RefineMatch(const SampleStore* store, const FindFeatures* f, const LagMatch& match,
                          int64_t reach, int64_t half) {
  LoopCandidate c;
  c.Kind = LOOP_KIND_INSIDE;
  c.StartFrame = SnapToBeat(f, match.Start * f->Hop, f->Hop);
  c.EndFrame = RefineLoopEnd(store, c.StartFrame, c.StartFrame + match.Lag * f->Hop, reach, &c.Seam);
  MeasureSeamJump(store, c.StartFrame, c.EndFrame, &c.Jump);
  c.Score = ScoreNeighbourhoods(store, f, c.StartFrame, c.EndFrame, store->FrameCount, half, match.Score);
  return c;
}

// What a repetition inside loses: what its going on after its end as after its start falls
// short of kGoesOn (the match over a loop's length of features an analysis frame apart, a
// little short of the refined ends' for a loop that is no whole number of frames); and
// kGoesElsewhere unless the file is that loop, an intro no longer than it before it and no
// more than an outro after its repetition: a piece made to loop as a whole plays passages twice
// and goes on elsewhere, or ends on a phrase played twice after much else.
double GetInsideCost(const FindFeatures* f, const MusicSpan& span, double framesPerSecond,
                     const LoopCandidate& c) {
  int64_t start = llround(static_cast<double>(c.StartFrame) / f->Hop),
          lag = llround(static_cast<double>(c.EndFrame - c.StartFrame) / f->Hop);
  double cost = std::max(0.0, kGoesOn - ScoreContinuation(f, start, lag));
  int64_t first = 0, last = 0;
  MeasureRepeatRun(f, start, lag, llround(kRepeatWindowSeconds * framesPerSecond), &first, &last);
  double outro = std::max(kOutroSeconds * framesPerSecond, kOutroShare * static_cast<double>(lag));
  bool outroAfter = static_cast<double>(last) >= static_cast<double>(span.End) / f->Hop - outro;
  bool introBefore = first - span.First / f->Hop <= lag;
  if (!outroAfter || !introBefore) cost += kGoesElsewhere;
  return cost;
}

// The shortest loop looked for unless asked otherwise: a few bars of the music.
double GetShortestSeconds(const FindFeatures* f, uint32_t sampleRate) {
  double bars = f->Grid.Period > 0 ? kShortestBeats * f->Grid.Period / sampleRate : kUnbeatenSeconds;
  return std::max(kShortestSeconds, bars);
}

// The repetitions inside the file: for each loop length worth a look, its best start.
void AddInsideLoops(const SampleStore* store, const FindFeatures* f, const FindOptions* options,
                    const FindSearch& search, int64_t startLo, int64_t startHi, int64_t endLo, int64_t endHi,
                    int threads, std::vector<LoopCandidate>* candidates) {
  std::vector<int64_t> lags;
  if (options->Near)
    for (int64_t lag = search.MinLag; lag <= search.MaxLag; lag++) lags.push_back(lag);
  else SelectLoopLags(f, search.MinLag, search.MaxLag, search.Radius, threads, &lags);
  auto match = [&](int64_t lag) {
    return MatchLag(f, lag, startLo, startHi, endLo, endHi, f->Count,
                    GetHalfNeighbourhood(lag, search.Widest));
  };
  auto refine = [&](const LagMatch& m) {
    return RefineMatch(store, f, m, search.Reach, GetHalfNeighbourhood(m.Lag, search.Widest));
  };
  SearchLags(lags, search, threads, match, refine, candidates);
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
  bool derived = options->MinLengthSeconds < 0 && !nearEnd;
  double minLength = options->MinLengthSeconds >= 0 ? options->MinLengthSeconds
                     : nearEnd                      ? kShortestSeconds
                                                    : GetShortestSeconds(f, store->SampleRate);
  double maxLength = options->MaxLengthSeconds >= 0 ? options->MaxLengthSeconds : seconds;
  FindSearch search;
  search.Widest = std::max<int64_t>(1, llround(kNeighbourhoodSeconds * framesPerSecond));
  search.Radius = std::max<int64_t>(1, llround(kLagRadiusSeconds * framesPerSecond));
  search.Top = std::max(1, options->Top);
  search.Reach = std::max<int64_t>(1, ConvertMsToFrames(options->WindowMs, store->SampleRate));
  search.MinLag = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(minLength * framesPerSecond)));
  search.MaxLag =
      std::min<int64_t>(f->Count - 1, static_cast<int64_t>(std::floor(maxLength * framesPerSecond)));
  // The whole of the music is a loop whatever the shortest repetition looked for by default.
  search.MinFrames = llround((derived ? kShortestSeconds : minLength) * rate);
  search.MaxFrames = llround(maxLength * rate);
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
    search.MinLag = std::max(search.MinLag, endLo - startHi);
    search.MaxLag = std::min(search.MaxLag, endHi - startLo);
  }
  if (f->TypicalDistance <= 0) {
    *problem = "silent, or the same sound throughout: nothing to loop";
    return;
  }
  MusicSpan span;
  FindMusicSpan(store, f, &span);
  std::vector<LoopCandidate> all;
  bool lengths = search.MinLag <= search.MaxLag;
  if (lengths) AddInsideLoops(store, f, options, search, startLo, startHi, endLo, endHi, threads, &all);
  std::vector<LoopCandidate> anchored;
  AddWholeLoop(store, f, span, search, &anchored);
  if (lengths) AddToEndLoops(store, f, span, search, threads, &anchored);
  // Near given points, those anchored loops that lie there.
  for (const LoopCandidate& c : anchored)
    if (!options->Near || (c.StartFrame >= startLo * f->Hop && c.StartFrame <= startHi * f->Hop &&
                           (!nearEnd || (c.EndFrame >= endLo * f->Hop && c.EndFrame <= endHi * f->Hop))))
      all.push_back(c);
  // A repetition that ends where the music ends is a body to the end, or the whole of it. A
  // body after an intro longer than itself is a phrase the piece ends on, not what the file is.
  for (LoopCandidate& c : all) {
    if (c.Kind == LOOP_KIND_INSIDE && std::llabs(c.EndFrame - span.End) <= f->Hop)
      c.Kind = c.StartFrame <= span.First + f->Hop ? LOOP_KIND_WHOLE : LOOP_KIND_TO_END;
    if (c.Kind == LOOP_KIND_INSIDE) c.Score -= GetInsideCost(f, span, framesPerSecond, c);
    if (c.Kind == LOOP_KIND_TO_END && c.StartFrame - span.First > c.EndFrame - c.StartFrame)
      c.Score -= kGoesElsewhere;
  }
  auto rankedLoop = [&](const LoopCandidate& c) {
    return RankLoop(c.Score, c.EndFrame - c.StartFrame, search.MaxFrames);
  };
  std::stable_sort(all.begin(), all.end(), [&](const LoopCandidate& a, const LoopCandidate& b) {
    return rankedLoop(a) > rankedLoop(b);
  });
  // Loops of one length are near-copies: the better ranked stays, or of two scoring alike the
  // earlier start.
  int64_t sameLength = llround(kLagRadiusSeconds * rate);
  for (const LoopCandidate& c : all) {
    if (c.Score < kMinScore) continue;
    LoopCandidate* copy = nullptr;
    for (LoopCandidate& k : *candidates)
      if (std::llabs((k.EndFrame - k.StartFrame) - (c.EndFrame - c.StartFrame)) <= sameLength) copy = &k;
    if (copy == nullptr && static_cast<int>(candidates->size()) < search.Top) candidates->push_back(c);
    else if (copy != nullptr && c.StartFrame < copy->StartFrame && c.Score >= copy->Score - kEqualScores)
      *copy = c;
  }
  if (!candidates->empty()) return;
  FindSearched searched = {lengths ? static_cast<double>(search.MinLag) / framesPerSecond : minLength,
                           lengths ? static_cast<double>(search.MaxLag) / framesPerSecond : maxLength,
                           derived && f->Grid.Period > 0 ? kShortestBeats : 0,
                           seconds,
                           static_cast<double>(span.First) / rate,
                           static_cast<double>(span.End) / rate,
                           options,
                           !all.empty(),
                           all.empty() ? LOOP_KIND_WHOLE : all.front().Kind,
                           all.empty() ? 0 : all.front().Score,
                           kMinScore};
  if (all.empty() && !lengths) DescribeTooShort(&searched, problem);
  else DescribeNothingOffered(&searched, problem);
}
