// The seam measure's sums in lanes of doubles, several lanes at once, so that additions go on
// side by side rather than each waiting for the last.
#include "tools/loop/finder/internal/sample_sums.h"

namespace {

typedef double DoubleLanes __attribute__((vector_size(16)));

// Widens both floats first, so subtracting one pair from another is done in double precision.
DoubleLanes LoadPair(const float* at) { return DoubleLanes{at[0], at[1]}; }

// The steps at[0] - at[-stride] and at[1] - at[1 - stride], each taken in single precision.
DoubleLanes LoadSteps(const float* at, int64_t stride) {
  // Reads `stride` samples before `at`, so a caller must have that many in front of its first
  // sample.
  return DoubleLanes{at[0] - at[-stride], at[1] - at[1 - stride]};
}

double AddLanes(DoubleLanes lanes) { return lanes[0] + lanes[1]; }

}  // namespace

double SumSquaredDifferences(const float* a, const float* b, int64_t count) {
  DoubleLanes first = {}, second = {}, third = {}, fourth = {};
  int64_t i = 0;
  // Eight samples a round, two to each sum: a count of 19 takes two rounds and leaves samples 16
  // to 18 to the loop below. A count of 0 skips both and gives 0.
  for (; i + 8 <= count; i += 8) {
    DoubleLanes one = LoadPair(a + i) - LoadPair(b + i), two = LoadPair(a + i + 2) - LoadPair(b + i + 2);
    DoubleLanes three = LoadPair(a + i + 4) - LoadPair(b + i + 4),
                four = LoadPair(a + i + 6) - LoadPair(b + i + 6);
    first += one * one;
    second += two * two;
    third += three * three;
    fourth += four * four;
  }
  double sum = (AddLanes(first) + AddLanes(second)) + (AddLanes(third) + AddLanes(fourth));
  for (; i < count; i++) {
    // The cast widens before subtracting, as LoadPair does, so leftover terms are as precise as
    // the others.
    double difference = static_cast<double>(a[i]) - b[i];
    sum += difference * difference;
  }
  return sum;
}

// With interleaved channels and the channel count as `stride`, each step runs from one frame to
// the next within a channel.
void SumStepDifferences(const float* a, const float* b, int64_t stride, int64_t count, double* difference,
                        double* energy) {
  DoubleLanes firstDifference = {}, secondDifference = {}, firstEnergy = {}, secondEnergy = {};
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    DoubleLanes x = LoadSteps(a + i, stride), y = LoadSteps(b + i, stride);
    DoubleLanes z = LoadSteps(a + i + 2, stride), w = LoadSteps(b + i + 2, stride);
    firstDifference += (x - y) * (x - y);
    secondDifference += (z - w) * (z - w);
    firstEnergy += x * x + y * y;
    secondEnergy += z * z + w * w;
  }
  double sum = AddLanes(firstDifference) + AddLanes(secondDifference);
  double both = AddLanes(firstEnergy) + AddLanes(secondEnergy);
  for (; i < count; i++) {
    // Subtracted in float and then widened, as in LoadSteps, so leftover steps are rounded like
    // those taken in lanes.
    double x = a[i] - a[i - stride], y = b[i] - b[i - stride];
    sum += (x - y) * (x - y);
    both += x * x + y * y;
  }
  *difference = sum;
  *energy = both;
}
