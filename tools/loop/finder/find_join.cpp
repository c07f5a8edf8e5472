// A join judged by the features: the mean of a few frames before the end against the mean of
// as many from the start, set against the same step across each beat of the file, so that a
// join into a new bar counts as what the music does at every bar, and a cut mid-note, or out of
// a tail of reverb into the first beat, as what it never does.
#include <algorithm>
#include <cmath>

#include "tools/loop/finder/internal/find_join.h"

namespace {

// About 90 ms each side, two frames from the join: a frame at the file's edge is analysed with
// half its window past it, and a step from one would measure the edge.
enum { STEP_FRAMES = 4, STEP_GAP = 2 };
constexpr double kRoughJoin = 1.5;

// The squared distance of the mean features of frames [a, a + STEP_FRAMES) and [b, b + STEP_FRAMES).
double GetStep(const FindFeatures* f, int64_t a, int64_t b) {
  double distance = 0;
  for (int d = 0; d < FIND_DIMENSIONS; d++) {
    double x = 0, y = 0;
    for (int64_t i = 0; i < STEP_FRAMES; i++) {
      x += f->Values[static_cast<size_t>((a + i) * FIND_DIMENSIONS + d)];
      y += f->Values[static_cast<size_t>((b + i) * FIND_DIMENSIONS + d)];
    }
    distance += (x - y) * (x - y) / (STEP_FRAMES * STEP_FRAMES);
  }
  return distance;
}

}  // namespace

void MeasureBeatSteps(const FindFeatures* f, std::vector<double>* steps) {
  steps->clear();
  const FindBeats& grid = f->Grid;
  auto add = [&](int64_t t) {
    if (t >= STEP_FRAMES + STEP_GAP && t + STEP_FRAMES + STEP_GAP <= f->Count)
      steps->push_back(GetStep(f, t - STEP_FRAMES - STEP_GAP, t + STEP_GAP));
  };
  if (grid.Period > 0)
    for (double at = grid.Phase; at < static_cast<double>(f->Count) * f->Hop; at += grid.Period)
      add(llround(at / f->Hop));
  else
    for (int64_t t = 0; t < f->Count; t++) add(t);
  std::sort(steps->begin(), steps->end());
}

double ScoreFeatureJoin(const FindFeatures* f, const std::vector<double>& steps, int64_t start, int64_t end) {
  if (steps.empty() || end < STEP_FRAMES + STEP_GAP || start + STEP_FRAMES + STEP_GAP > f->Count) return 0;
  double step = GetStep(f, end - STEP_FRAMES - STEP_GAP, start + STEP_GAP);
  // A join is one more bar line: as rough as the roughest of the file's own is still one.
  double great = kRoughJoin * steps[std::min(steps.size() - 1, steps.size() * 9 / 10)];
  if (!(great > 0)) return step > 0 ? 0 : 1;
  return std::clamp(2 - step / great, 0.0, 1.0);
}
