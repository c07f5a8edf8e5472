// The seam measure's sums in vector lanes against the same sums taken one term after another:
// equal to rounding for every count around the lanes' widths (their tails too) and for the
// strides of one, two and six channels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/loop/finder/internal/sample_sums.h"

namespace {

TEST(SeamSums, LanesGiveTheSumsOfOneChain) {
  std::vector<float> a(200), b(200);
  uint32_t state = 7;
  for (size_t i = 0; i < a.size(); i++) {
    state = state * 1664525u + 1013904223u;
    a[i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    b[i] = a[i] * 0.9f + static_cast<float>(i % 7) * 0.01f;
  }
  for (int64_t stride : {1, 2, 6})
    for (int64_t count = 0; count <= 40; count++) {
      const float* x = a.data() + 8;
      const float* y = b.data() + 8;
      double squares = 0, steps = 0, energy = 0;
      for (int64_t i = 0; i < count; i++) {
        squares += (static_cast<double>(x[i]) - y[i]) * (static_cast<double>(x[i]) - y[i]);
        double p = x[i] - x[i - stride], q = y[i] - y[i - stride];
        steps += (p - q) * (p - q);
        energy += p * p + q * q;
      }
      double laneSteps = -1, laneEnergy = -1;
      SumStepDifferences(x, y, stride, count, &laneSteps, &laneEnergy);
      EXPECT_NEAR(SumSquaredDifferences(x, y, count), squares, 1e-12 * (1 + squares)) << count;
      EXPECT_NEAR(laneSteps, steps, 1e-12 * (1 + steps)) << stride << ", " << count;
      EXPECT_NEAR(laneEnergy, energy, 1e-12 * (1 + energy)) << stride << ", " << count;
    }
}

}  // namespace
