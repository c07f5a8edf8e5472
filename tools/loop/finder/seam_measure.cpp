// The seam measure on the decoded samples: sums over the frames around both ends that lie
// inside the store, read once into buffers for a whole search.
#include "tools/loop/finder/seam_measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/frame_time.h"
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
  for (int64_t i = from * channels; i < to * channels; i++) {
    double x = a[i] - a[i - channels], y = b[i] - b[i - channels];
    difference += (x - y) * (x - y);
    energy += x * x + y * y;
  }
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
    for (int64_t i = block * channels; i < std::min(to, block + BLOCK_FRAMES) * channels; i++)
      difference += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
  return difference / energy;
}

// The mismatch of the wrap from `end` to `start`; its high band left out (as HUGE_VAL) once the
// full band alone comes to more than `bound`.
void MeasureFromSpans(const SeamShape& shape, const FrameSpan& around, int64_t start, const FrameSpan& ends,
                      int64_t end, double bound, SeamMismatch* mismatch) {
  int64_t after = std::min(shape.Frames - start, shape.Frames - end);
  int64_t fullFrom = std::max({-shape.FullHalf, -start, -end});
  int64_t highFrom = std::max({-shape.HighHalf, 1 - start, 1 - end});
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

int64_t RefineLoopEnd(const SampleStore* store, int64_t start, int64_t end, int64_t reach,
                      SeamMismatch* mismatch) {
  SeamShape shape = GetSeamShape(store);
  FrameSpan around, ends;
  ReadFrameSpan(store, shape, start, start, &around);
  int64_t lo = start + 1, hi = shape.Frames;
  end = std::clamp(end, lo, hi);
  ends.First = INT64_MAX;
  auto measure = [&](int64_t point, double bound) {
    if (point < lo || point > hi) return HUGE_VAL;
    // One read covers a whole step's reach; a step past it reads the next.
    if (point - shape.FullHalf - 1 < ends.First ||
        point + shape.FullHalf + 1 > ends.First + static_cast<int64_t>(ends.Values.size()) / shape.Channels)
      ReadFrameSpan(store, shape, std::max(lo, point - reach), std::min(hi, point + 2 * reach), &ends);
    SeamMismatch at;
    MeasureFromSpans(shape, around, start, ends, point, bound, &at);
    return GetSeamMismatchTotal(&at);
  };
  end = StepToBest(end, reach, measure);
  ReadFrameSpan(store, shape, end, end, &ends);
  MeasureFromSpans(shape, around, start, ends, end, HUGE_VAL, mismatch);
  return end;
}
