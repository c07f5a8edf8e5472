// The banding procedure against its worked check (4096 points, 10 bands, w = 204.8000031):
// every bin's share of every band, shown by a spectrum that is 1 in one bin only.
#include <gtest/gtest.h>

#include <vector>

#include "spectrum/internal/band_averaging.h"

namespace {

struct BandEdges {
  int32_t firstBin;  // shared with the band before; -1 when the band starts on a bin edge
  double firstWeight;
  int32_t lastBin;  // shared with the next band
  double lastWeight;
};

const BandEdges kWorkedCheck[10] = {
    {-1, 0.0, 204, 0.8000031},          {204, 0.1999969, 409, 0.6000061},
    {409, 0.3999939, 614, 0.4000092},   {614, 0.5999908, 819, 0.2000122},
    {819, 0.7999878, 1024, 0.0000153},  {1024, 0.9999847, 1228, 0.8000183},
    {1228, 0.1999817, 1433, 0.6000214}, {1433, 0.3999786, 1638, 0.4000244},
    {1638, 0.5999756, 1843, 0.2000275}, {1843, 0.7999725, 2048, 0.0000305},
};

// The weight bin b has in band k by the worked check.
double WorkedWeight(int32_t band, int32_t bin) {
  const BandEdges& e = kWorkedCheck[band];
  if (bin == e.firstBin) return e.firstWeight;
  if (bin == e.lastBin) return e.lastWeight;
  int32_t firstWhole = e.firstBin < 0 ? 0 : e.firstBin + 1;
  return bin >= firstWhole && bin < e.lastBin ? 1.0 : 0.0;
}

TEST(BandAveraging, EveryBinsShareMatchesTheWorkedCheck) {
  const float w = 2048.0f / 10.0f;
  EXPECT_NEAR(w, 204.8000031, 1e-7);
  std::vector<float> bins(2048, 0.0f);
  for (int32_t bin = 0; bin < 2048; bin++) {
    bins[bin] = 1.0f;
    std::vector<float> bands(10, 0.0f);
    AverageBands(bins.data(), nullptr, 1, 2048, bands.data(), nullptr, 10);
    for (int32_t band = 0; band < 10; band++)
      ASSERT_NEAR(double(bands[band]) * w, WorkedWeight(band, bin), 2e-7)
          << "bin " << bin << " band " << band;
    bins[bin] = 0.0f;
  }
}

// The last band reaches one bin past the end with a tiny weight: that bin is never read.
TEST(BandAveraging, BinPastTheEndCountsAsZero) {
  std::vector<float> bins(2049, 1.0f);
  bins[2048] = 1e9f;
  std::vector<float> bands(10, 0.0f);
  AverageBands(bins.data(), nullptr, 1, 2048, bands.data(), nullptr, 10);
  EXPECT_NEAR(bands[9], (204.8000031 - 0.0000305) / 204.8000031, 1e-6);
}

// A second series shares the walk and gets the same weights; a stride skips between bins.
TEST(BandAveraging, SecondSeriesAndStrideShareTheWalk) {
  std::vector<float> pairs(2 * 16);
  for (int32_t b = 0; b < 16; b++) {
    pairs[2 * b] = static_cast<float>(b);
    pairs[2 * b + 1] = static_cast<float>(100 - b);
  }
  std::vector<float> first(3, 0.0f), second(3, 0.0f), alone(3, 0.0f);
  AverageBands(pairs.data(), pairs.data() + 1, 2, 16, first.data(), second.data(), 3);
  std::vector<float> evens(16);
  for (int32_t b = 0; b < 16; b++) evens[b] = static_cast<float>(b);
  AverageBands(evens.data(), nullptr, 1, 16, alone.data(), nullptr, 3);
  EXPECT_EQ(first, alone);
  // w = 16/3: bins 0..4 whole and 1/3 of bin 5 make band 0.
  EXPECT_NEAR(second[0], (100 + 99 + 98 + 97 + 96 + 95.0 / 3.0) / (16.0 / 3.0), 1e-4);
}

}  // namespace
