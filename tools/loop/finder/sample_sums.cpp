// The seam measure's sums in two lanes of doubles, twice over, so that four additions are under
// way at once.
#include "tools/loop/finder/internal/sample_sums.h"

namespace {

typedef double DoubleLanes __attribute__((vector_size(16)));

}  // namespace

double SumSquaredDifferences(const float* a, const float* b, int64_t count) {
  DoubleLanes first = {}, second = {};
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    DoubleLanes x = {a[i], a[i + 1]}, y = {b[i], b[i + 1]}, z = {a[i + 2], a[i + 3]},
                w = {b[i + 2], b[i + 3]};
    DoubleLanes near = x - y, far = z - w;
    first += near * near;
    second += far * far;
  }
  double sum = (first[0] + first[1]) + (second[0] + second[1]);
  for (; i < count; i++) {
    double difference = static_cast<double>(a[i]) - b[i];
    sum += difference * difference;
  }
  return sum;
}
