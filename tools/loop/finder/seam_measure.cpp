// The seam measure on the decoded samples: sums over the frames around both ends that lie
// inside the store, read once into buffers for a whole search.
#include "tools/loop/finder/seam_measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/frame_time.h"
#include "tools/loop/finder/internal/sample_sums.h"
#include "tools/loop/finder/store_frames.h"

namespace {

struct SeamShape {
  int64_t Frames;
  int Channels;
  int64_t FullHalf;  // frames compared each side in the full band
  int64_t HighHalf;
};

SeamShape GetSeamShape(const SampleStore* store) {
  SeamShape shape;
  shape.Frames = store->FrameCount;
  shape.Channels = store->Channels;
  shape.FullHalf = std::max<int64_t>(2, ConvertMsToFrames(SEAM_FULL_BAND_MS, store->SampleRate));
  shape.HighHalf = std::max<int64_t>(2, ConvertMsToFrames(SEAM_HIGH_BAND_MS, store->SampleRate));
  return shape;
}

// Frames around one point read into memory: frame k of the store at Values[(k - First) x Channels],
// and the energy of the frames before it, all channels, at Energy[k - First].
struct FrameSpan {
  int64_t First;
  std::vector<float> Values;
  std::vector<double> Energy;
};

// Reads what a measure at points from `lo` to `hi` looks at.
void ReadFrameSpan(const SampleStore* store, const SeamShape& shape, int64_t lo, int64_t hi,
                   FrameSpan* span) {
  span->First = lo - shape.FullHalf - 1;
  int64_t count = hi - lo + 2 * shape.FullHalf + 2;
  span->Values.resize(static_cast<size_t>(count * shape.Channels));
  ReadStoreFrames(store, span->First, count, span->Values.data());
  span->Energy.assign(static_cast<size_t>(count + 1), 0.0);
  for (int64_t k = 0; k < count; k++) {
    double energy = 0;
    for (int c = 0; c < shape.Channels; c++) {
      double v = span->Values[static_cast<size_t>(k * shape.Channels + c)];
      energy += v * v;
    }
    span->Energy[static_cast<size_t>(k + 1)] = span->Energy[static_cast<size_t>(k)] + energy;
  }
}

// The energy of frames [from, to) of the span.
double GetSpanEnergy(const FrameSpan& span, int64_t from, int64_t to) {
  return span.Energy[static_cast<size_t>(to - span.First)] -
         span.Energy[static_cast<size_t>(from - span.First)];
}

const float* GetFrameAt(const FrameSpan& span, const SeamShape& shape, int64_t frame) {
  return span.Values.data() + (frame - span.First) * shape.Channels;
}

// The energy of the difference of the steps from frame to frame against that of both, over
// offsets [from, to) of the two points.
double CompareSteps(const float* a, const float* b, int channels, int64_t from, int64_t to) {
  if (to <= from) return HUGE_VAL;
  double difference = 0, energy = 0;
  SumStepDifferences(a + from * channels, b + from * channels, channels, (to - from) * channels, &difference,
                     &energy);
  // Silence on both sides wraps as cleanly as it goes on.
  return energy > 0 ? difference / energy : 0;
}

// The same for the frames themselves, the energy from the spans' sums. A search needs to know
// only whether a point beats the best so far: past `bound` the sum stops, its part above it.
double CompareFrames(const FrameSpan& around, int64_t start, const FrameSpan& ends, int64_t end, int channels,
                     int64_t from, int64_t to, double bound) {
  enum { BLOCK_FRAMES = 64 };
  if (to <= from) return HUGE_VAL;
  double energy = GetSpanEnergy(around, start + from, start + to) + GetSpanEnergy(ends, end + from, end + to);
  if (!(energy > 0)) return 0;
  const float* a = around.Values.data() + (start - around.First) * channels;
  const float* b = ends.Values.data() + (end - ends.First) * channels;
  double difference = 0, most = bound * energy;
  for (int64_t block = from; block < to && !(difference > most); block += BLOCK_FRAMES)
    difference += SumSquaredDifferences(a + block * channels, b + block * channels,
                                        (std::min(to, block + BLOCK_FRAMES) - block) * channels);
  return difference / energy;
}

enum { PREDICTOR_ORDER = 16 };

// The coefficients of the linear predictor of `order` fitted to `count` samples `stride` apart
// (Levinson's recursion on their autocorrelation): x[n] is predicted as the sum of a[k] x[n - k].
void FitPredictor(const float* x, int stride, int64_t count, double* a) {
  double r[PREDICTOR_ORDER + 1] = {}, e = 0;
  for (int lag = 0; lag <= PREDICTOR_ORDER; lag++)
    for (int64_t n = lag; n < count; n++)
      r[lag] += static_cast<double>(x[n * stride]) * x[(n - lag) * stride];
  std::fill(a, a + PREDICTOR_ORDER + 1, 0.0);
  // A touch of white noise keeps the recursion stable on pure tones and on silence.
  r[0] *= 1 + 1e-6;
  e = r[0];
  for (int i = 1; i <= PREDICTOR_ORDER && e > 0; i++) {
    double k = r[i];
    for (int j = 1; j < i; j++) k -= a[j] * r[i - j];
    k /= e;
    double previous[PREDICTOR_ORDER + 1];
    std::copy(a, a + PREDICTOR_ORDER + 1, previous);
    a[i] = k;
    for (int j = 1; j < i; j++) a[j] = previous[j] - k * previous[i - j];
    e *= 1 - k * k;
  }
}

// The mean squared error of predicting samples [from, to) of a channel at `x` from the
// `PREDICTOR_ORDER` before each; `history` gives sample n for any n.
template <typename History>
double GetPredictionError(const double* a, int64_t from, int64_t to, const History& history) {
  double sum = 0;
  for (int64_t n = from; n < to; n++) {
    double predicted = 0;
    for (int k = 1; k <= PREDICTOR_ORDER; k++) predicted += a[k] * history(n - k);
    double error = history(n) - predicted;
    sum += error * error;
  }
  return to > from ? sum / static_cast<double>(to - from) : 0;
}

// The join itself, where no music lies after the end nor before the start: the predictor
// fitted to the frames before `end` runs on into the frames from `start`, and its error over
// the first high-band window is set against its error on the frames it was fitted to; in the
// high band the same for the second difference of the frames, against that around both ends.
void MeasureJoin(const SeamShape& shape, const FrameSpan& around, int64_t start, const FrameSpan& ends,
                 int64_t end, SeamMismatch* mismatch) {
  int64_t fitted = std::min(shape.FullHalf, end), ahead = std::min(shape.HighHalf, shape.Frames - start);
  double own = 0, joined = 0, ownCurve = 0, joinCurve = 0;
  for (int c = 0; c < shape.Channels; c++) {
    const float* before = GetFrameAt(ends, shape, end - fitted) + c;
    const float* after = GetFrameAt(around, shape, start) + c;
    auto sample = [&](int64_t n) {
      return static_cast<double>(n < fitted ? before[n * shape.Channels]
                                            : after[(n - fitted) * shape.Channels]);
    };
    double a[PREDICTOR_ORDER + 1];
    FitPredictor(before, shape.Channels, fitted, a);
    own += GetPredictionError(a, std::min<int64_t>(PREDICTOR_ORDER, fitted), fitted, sample);
    joined += GetPredictionError(a, fitted, fitted + ahead, sample);
    auto curve = [&](int64_t n) { return sample(n + 1) - 2 * sample(n) + sample(n - 1); };
    joinCurve += curve(fitted - 1) * curve(fitted - 1) + curve(fitted) * curve(fitted);
    int64_t counted = 0;
    double sum = 0;
    for (int64_t n = std::max<int64_t>(1, fitted - shape.HighHalf); n < fitted + ahead - 1; n++) {
      if (n == fitted - 1 || n == fitted) continue;
      sum += curve(n) * curve(n);
      counted++;
    }
    ownCurve += counted > 0 ? 2 * sum / static_cast<double>(counted) : 0;
  }
  auto excess = [](double joint, double self) {
    return joint + self > 0 ? std::max(0.0, joint - self) / (joint + self) : 0.0;
  };
  mismatch->Evidence = SEAM_EVIDENCE_JOIN;
  mismatch->FullBand = fitted > PREDICTOR_ORDER && ahead > 0 ? excess(joined, own) : HUGE_VAL;
  mismatch->HighBand = fitted > 1 && ahead > 1 ? excess(joinCurve, ownCurve) : HUGE_VAL;
}

// The mismatch of the wrap from `end` to `start`; its high band left out (as HUGE_VAL) once the
// full band alone comes to more than `bound`.
void MeasureFromSpans(const SeamShape& shape, const FrameSpan& around, int64_t start, const FrameSpan& ends,
                      int64_t end, double bound, SeamMismatch* mismatch) {
  int64_t after = std::min(shape.Frames - start, shape.Frames - end);
  int64_t fullFrom = std::max({-shape.FullHalf, -start, -end});
  int64_t highFrom = std::max({-shape.HighHalf, 1 - start, 1 - end});
  // Less than a high-band window of music either side is no evidence to compare by.
  bool before = -fullFrom >= shape.HighHalf, beyond = after >= shape.HighHalf;
  if (!before && !beyond) {
    MeasureJoin(shape, around, start, ends, end, mismatch);
    return;
  }
  mismatch->Evidence = before && beyond ? SEAM_EVIDENCE_BOTH
                       : beyond         ? SEAM_EVIDENCE_AFTER
                                        : SEAM_EVIDENCE_BEFORE;
  mismatch->FullBand = CompareFrames(around, start, ends, end, shape.Channels, fullFrom,
                                     std::min(shape.FullHalf, after), bound);
  mismatch->HighBand = mismatch->FullBand > bound
                           ? HUGE_VAL
                           : CompareSteps(GetFrameAt(around, shape, start), GetFrameAt(ends, shape, end),
                                          shape.Channels, highFrom, std::min(shape.HighHalf, after));
}

// Steps from `current` to the best point within `reach` while that betters it; `measure` gives
// the total at a point (or a sum above its bound, which it may stop at), HUGE_VAL where no point
// stands. Where it stops no point within reach betters it, so a search from there stays there.
template <typename Measure>
int64_t StepToBest(int64_t current, int64_t reach, const Measure& measure) {
  enum { MOST_STEPS = 64 };  // a bound for sounds periodic to the last bit
  double currentTotal = measure(current, HUGE_VAL);
  for (int step = 0; step < MOST_STEPS; step++) {
    int64_t best = current;
    double bestTotal = currentTotal;
    // Nearer points first, so that of equals the nearest wins.
    for (int64_t distance = 1; distance <= reach; distance++)
      for (int64_t point : {current - distance, current + distance}) {
        double total = measure(point, bestTotal);
        if (total < bestTotal) {
          best = point;
          bestTotal = total;
        }
      }
    if (best == current) break;
    current = best;
    currentTotal = bestTotal;
  }
  return current;
}

}  // namespace

double GetSeamMismatchTotal(const SeamMismatch* mismatch) { return mismatch->FullBand + mismatch->HighBand; }

int MeasureSeamMismatch(const SampleStore* store, int64_t start, int64_t end, SeamMismatch* mismatch) {
  if (store == nullptr || store->Channels == 0 || start < 0 || end <= start || end > store->FrameCount)
    return -1;
  SeamShape shape = GetSeamShape(store);
  FrameSpan around, ends;
  ReadFrameSpan(store, shape, start, start, &around);
  ReadFrameSpan(store, shape, end, end, &ends);
  MeasureFromSpans(shape, around, start, ends, end, HUGE_VAL, mismatch);
  return 0;
}

void MeasureSeamJump(const SampleStore* store, int64_t start, int64_t end, SeamJump* jump) {
  SeamShape shape = GetSeamShape(store);
  // At the end of the data there is no next frame: the frames before both ends stand in.
  int64_t a = end < store->FrameCount ? start : start - 1;
  int64_t b = end < store->FrameCount ? end : end - 1;
  jump->Jump = 0;
  for (int c = 0; c < store->Channels && a >= 0; c++)
    jump->Jump = std::max(jump->Jump, std::fabs(ReadStoreSample(store, a, c) - ReadStoreSample(store, b, c)));
  double sum = 0;
  int64_t count = 0;
  for (int64_t from : {end - 1 - shape.FullHalf, start}) {
    int64_t first = std::max<int64_t>(from, 0), last = std::min(from + shape.FullHalf, store->FrameCount - 1);
    for (int64_t k = first; k < last; k++)
      for (int c = 0; c < store->Channels; c++) {
        sum += std::fabs(ReadStoreSample(store, k + 1, c) - ReadStoreSample(store, k, c));
        count++;
      }
  }
  jump->TypicalStep = count > 0 ? sum / static_cast<double>(count) : 0;
}

namespace {

// Steps the end (or, with `moveStart`, the start) to the best point within reach, the other
// fixed; the store read as ending at `musicEnd`.
int64_t RefineLoopPoint(const SampleStore* store, int64_t start, int64_t end, int64_t reach, bool moveStart,
                        int64_t musicEnd, SeamMismatch* mismatch) {
  SeamShape shape = GetSeamShape(store);
  shape.Frames = musicEnd;
  FrameSpan fixed, moving;
  ReadFrameSpan(store, shape, moveStart ? end : start, moveStart ? end : start, &fixed);
  int64_t lo = moveStart ? 0 : start + 1, hi = moveStart ? end - 1 : shape.Frames;
  int64_t point = std::clamp(moveStart ? start : end, lo, hi);
  moving.First = INT64_MAX;
  auto measureAt = [&](int64_t at, double bound, SeamMismatch* result) {
    if (moveStart) MeasureFromSpans(shape, moving, at, fixed, end, bound, result);
    else MeasureFromSpans(shape, fixed, start, moving, at, bound, result);
  };
  auto measure = [&](int64_t at, double bound) {
    if (at < lo || at > hi) return HUGE_VAL;
    // One read covers a whole step's reach; a step past it reads the next.
    if (at - shape.FullHalf - 1 < moving.First ||
        at + shape.FullHalf + 1 > moving.First + static_cast<int64_t>(moving.Values.size()) / shape.Channels)
      ReadFrameSpan(store, shape, std::max(lo, at - reach), std::min(hi, at + 2 * reach), &moving);
    SeamMismatch result;
    measureAt(at, bound, &result);
    return GetSeamMismatchTotal(&result);
  };
  point = StepToBest(point, reach, measure);
  ReadFrameSpan(store, shape, point, point, &moving);
  measureAt(point, HUGE_VAL, mismatch);
  return point;
}

}  // namespace

int64_t RefineLoopEnd(const SampleStore* store, int64_t start, int64_t end, int64_t reach,
                      SeamMismatch* mismatch) {
  return RefineLoopPoint(store, start, end, reach, false, store->FrameCount, mismatch);
}

int64_t RefineLoopStart(const SampleStore* store, int64_t start, int64_t end, int64_t reach,
                        SeamMismatch* mismatch) {
  return RefineLoopPoint(store, start, end, reach, true, end, mismatch);
}
