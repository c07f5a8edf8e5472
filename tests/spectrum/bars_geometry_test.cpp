// Where the spectrum bars stand: the left and right edges of all ten, and the heights that
// band values give (16200 x v^0.75 pixels, truncated).
#include <gtest/gtest.h>

#include "spectrum/spectrum_bars.h"

namespace {

TEST(SpectrumBarGeometry, EdgesOfTheTenBars) {
  const double edges[10][2] = {{0.0000, 104.6644},     {209.3289, 313.9933},   {418.6577, 523.3222},
                               {627.9866, 732.6511},   {837.3155, 941.9799},   {1046.6444, 1151.3088},
                               {1255.9733, 1360.6377}, {1465.3021, 1569.9666}, {1674.6310, 1779.2954},
                               {1883.9598, 1988.6243}};
  for (int32_t i = 0; i < 10; i++) {
    SpectrumBarRect rect = GetSpectrumBarRect(i, 0.5f);
    EXPECT_NEAR(rect.X1, edges[i][0], 1e-4) << "bar " << i;
    EXPECT_NEAR(rect.X2, edges[i][1], 1e-4) << "bar " << i;
  }
}

TEST(SpectrumBarGeometry, HeightsOfBandValues) {
  const struct {
    float value;
    float top;
  } cases[] = {{0.0f, 1080.0f},           {0.0001f, 1080.0f - 16.0f}, {0.001f, 1080.0f - 91.0f},
               {0.01f, 1080.0f - 512.0f}, {1.0f, -15120.0f},          {1e30f, 1080.0f - 2147483520.0f}};
  for (const auto& c : cases) EXPECT_EQ(GetSpectrumBarRect(3, c.value).Top, c.top) << c.value;
  // From about (1/15)^(4/3) up a bar reaches the top of the screen.
  EXPECT_GT(GetSpectrumBarRect(0, 0.0270f).Top, 0.0f);
  EXPECT_LE(GetSpectrumBarRect(0, 0.02705f).Top, 0.0f);
}

}  // namespace
