// Loops anchored at the music's end. The whole of the music is what a soundtrack's file is
// most often made as, so it gains kEndAnchored and stands unless its join is unlike the file's
// own bar lines or its length lies off a beat grid that the music keeps to. A body after an intro has nothing
// after its end to compare, so it is judged by what leads into both ends: the intro's last bars lead into the
// body's start as the body's last bars lead into it again.
#include <algorithm>
#include <cmath>

#include "tools/loop/finder/internal/find_anchored.h"
#include "tools/loop/finder/internal/find_join.h"
#include "tools/loop/finder/internal/find_match.h"

namespace {

constexpr double kEndAnchored = 0.03;  // what the whole of the music gains
// A join judged alone is weaker evidence than music that repeats: at best it scores as a
// repetition of lossy music does, its worst down to where nothing is offered.
constexpr double kBestJoin = 0.95, kJoinSpan = 0.05;
// A length this far off whole beats is heard as the beat stumbling, less is not; the cost rises
// from none to kOffGridCost between the two, as far as the grid is to be trusted.
constexpr double kOnGridMs = 5, kOffGridMs = 25, kOffGridCost = 0.2;
// Of the notes at the tracker's beats, the share on the grid below which it is not trusted at
// all (noise, rubato), and from which it is wholly (music played to a clock: most of its beats
// sound a note, and the others are pauses or soft attacks).
constexpr double kLeastOnGrid = 0.2, kTrustedOnGrid = 0.6;
constexpr double kLeastLeadInSeconds = 0.4;  // the least music before a body's start it is judged by
// The whole sound with the tail or lead-in the music's span leaves out, where that makes a
// length apart, ranks this much below the span alone: second where its join is as good.
constexpr double kVariantCost = 0.01, kApartSeconds = 0.25;

// The lags of a search for loops ending at the music's end: every whole number of beats, and a
// frame either side, where the music has a steady beat; every lag where it has none.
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

// What a length of `length` store frames costs for lying off the grid's whole beats.
double GetOffGridCost(const FindFeatures* f, uint32_t sampleRate, int64_t length) {
  if (f->Grid.Period <= 0) return 0;
  double beats = static_cast<double>(length) / f->Grid.Period;
  double offMs = std::fabs(beats - std::round(beats)) * f->Grid.Period * 1000 / sampleRate;
  // A grid that few of the tracker's beats lie on is no measure of where a bar ends.
  double trust = std::clamp((f->Grid.OnGrid - kLeastOnGrid) / (kTrustedOnGrid - kLeastOnGrid), 0.0, 1.0);
  return kOffGridCost * trust * std::clamp((offMs - kOnGridMs) / (kOffGridMs - kOnGridMs), 0.0, 1.0);
}

}  // namespace

void AddWholeLoop(const SampleStore* store, const FindFeatures* f, const MusicSpan& span,
                  const FindSearch& search, std::vector<LoopCandidate>* candidates) {
  std::vector<double> steps;
  MeasureBeatSteps(f, &steps);
  // The music's span, and as the next thing to try, the file's whole sound where a tail or a
  // lead-in was left out of it.
  const int64_t variants[][3] = {{span.First, span.End, 0}, {span.First, span.SoundEnd, 1}, {0, span.End, 1}};
  for (const int64_t* v : variants) {
    int64_t length = v[1] - v[0];
    bool other = v[2] != 0, apart = static_cast<double>(std::llabs(length - (span.End - span.First))) >=
                                    kApartSeconds * store->SampleRate;
    if (length < search.MinFrames || length > search.MaxFrames || (other && !apart)) continue;
    LoopCandidate c = {};
    c.Kind = LOOP_KIND_WHOLE;
    c.StartFrame = v[0];
    c.EndFrame = v[1];
    int64_t at = llround(static_cast<double>(c.StartFrame) / f->Hop),
            to = llround(static_cast<double>(c.EndFrame) / f->Hop);
    double join = kBestJoin - kJoinSpan * (1 - ScoreFeatureJoin(f, steps, at, to));
    c.Score = std::min(1.0, join + kEndAnchored) - GetOffGridCost(f, store->SampleRate, length) -
              (other ? kVariantCost : 0);
    MeasureSeamMismatch(store, c.StartFrame, c.EndFrame, &c.Seam);
    MeasureSeamJump(store, c.StartFrame, c.EndFrame, &c.Jump);
    candidates->push_back(c);
  }
}

void AddToEndLoops(const SampleStore* store, const FindFeatures* f, const MusicSpan& span,
                   const FindSearch& search, int threads, std::vector<LoopCandidate>* candidates) {
  int64_t end = std::min<int64_t>(f->Count, llround(static_cast<double>(span.End) / f->Hop));
  int64_t first = std::llround(static_cast<double>(span.First) / f->Hop);
  std::vector<int64_t> lags;
  SelectGridLags(f, search.MinLag, std::min(search.MaxLag, end - first - 1), &lags);
  // Compared before both ends as far as the start has music before it: a pickup before the
  // first bar is the loop's own last beat, as short as it is.
  int64_t least = llround(kLeastLeadInSeconds * store->SampleRate / f->Hop);
  auto half = [&](int64_t lag) {
    return std::max(least, std::min(GetHalfNeighbourhood(lag, search.Widest), end - lag));
  };
  auto match = [&](int64_t lag) { return MatchLag(f, lag, 0, f->Count, end, end, end, half(lag)); };
  auto refine = [&](const LagMatch& m) {
    LoopCandidate c = {};
    c.Kind = LOOP_KIND_TO_END;
    c.EndFrame = span.End;
    // The lag is whole beats to an analysis frame: the beat nearest is the one meant.
    c.StartFrame = SnapToBeat(f, std::max<int64_t>(0, span.End - m.Lag * f->Hop), f->Grid.Period / 2);
    c.StartFrame = RefineLoopStart(store, c.StartFrame, c.EndFrame, search.Reach, &c.Seam);
    MeasureSeamJump(store, c.StartFrame, c.EndFrame, &c.Jump);
    c.Score = ScoreNeighbourhoods(store, f, c.StartFrame, c.EndFrame, c.EndFrame, half(m.Lag), m.Score);
    return c;
  };
  SearchLags(lags, search, threads, match, refine, candidates);
}
