// The filled anti-aliased rectangle: coverage at fractional edges, corner order, empty
// rectangles, clipping, blending over what is there.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media/core/internal/back_buffer.h"
#include "media/media.h"

// Draws rectangles with DrawFilledRectAA and reads the pixels straight out of the back buffer,
// stored row after row with MEDIA_SCREEN_WIDTH pixels to a row. White over a cleared buffer leaves
// red at 255 times the coverage, so one channel is enough to measure area. The buffer is shared
// state that outlives a draw, so ResetBackBuffer has to come before a fresh measurement; two draws
// without it blend on top of each other.
static uint32_t PixelAt(int x, int y) { return GetBackBufferPixels()[y * MEDIA_SCREEN_WIDTH + x]; }
static int RedAt(int x, int y) { return static_cast<int>((PixelAt(x, y) >> 16) & 0xFF); }

static const MediaColor White = 0xFFFFFF;

struct CoverageCase {
  float X1, Y1, X2, Y2;
  int ProbeX, ProbeY;
  int ExpectedRed;
};

TEST(RectFill, CoversEachPixelByItsArea) {
  // The expected red is 255 times the covered area, rounded to nearest: a half is 127.5 and gives
  // 128, 0.125 is 31.875 and gives 32, 0.5625 is 143.4 and gives 143.
  const CoverageCase cases[] = {
      {10.5f, 20, 12, 21, 10, 20, 128},  // left half of a pixel
      {10.5f, 20, 12, 21, 11, 20, 255},  // fully covered
      {10.5f, 20, 12, 21, 12, 20, 0},    // right edge on a pixel boundary
      {10.5f, 20, 12, 21, 9, 20, 0},
      {5.5f, 5.5f, 6, 6, 5, 5, 64},               // a quarter
      {3.25f, 3.25f, 3.75f, 3.5f, 3, 3, 32},      // inside one pixel: 0.5 x 0.25
      {100, 200.75f, 101, 202, 100, 200, 64},     // top row a quarter covered
      {100, 200, 101, 201.25f, 100, 201, 64},     // bottom row a quarter covered
      {40.25f, 40.25f, 41.75f, 41, 41, 40, 143},  // last column 0.75 x row 0.75 = 0.5625
  };
  for (const CoverageCase& c : cases) {
    // Several cases hit the same pixels. Without the reset the second half-covered draw at column
    // 10 would blend over the first and read about 191 instead of 128.
    ResetBackBuffer();
    ASSERT_EQ(DrawFilledRectAA(c.X1, c.Y1, c.X2, c.Y2, White, 1, 0.0f), 0);
    EXPECT_EQ(RedAt(c.ProbeX, c.ProbeY), c.ExpectedRed)
        << "rect " << c.X1 << "," << c.Y1 << " - " << c.X2 << "," << c.Y2 << " at " << c.ProbeX << ","
        << c.ProbeY;
  }
}

// The sum of all coverage is the rectangle's area, whatever its fractions.
TEST(RectFill, TotalCoverageIsTheArea) {
  ResetBackBuffer();
  DrawFilledRectAA(100.3f, 200.7f, 150.9f, 260.2f, White, 1, 0.0f);
  double sum = 0;
  // The scan is wider than the touched columns 100..150 and rows 200..260, so coverage spilled
  // outside the rectangle is summed too.
  for (int y = 190; y < 270; ++y)
    for (int x = 90; x < 160; ++x) sum += RedAt(x, y);
  double area = (150.9 - 100.3) * (260.2 - 200.7);
  // About 220 edge pixels are each rounded to a whole level, at most half a level off: 110 / 255
  // is 0.43, so 0.5 leaves room for rounding but not for a lost row or column.
  EXPECT_NEAR(sum / 255.0, area, 0.5);
}

TEST(RectFill, CornersInEitherOrderDrawTheSame) {
  static uint32_t first[MEDIA_SCREEN_WIDTH * 40];
  ResetBackBuffer();
  DrawFilledRectAA(7.3f, 3.6f, 30.8f, 35.1f, White, 1, 0.0f);
  // Forty rows reach below the bottom edge at 35.1, so the copy holds the whole picture for an
  // exact comparison.
  std::copy(GetBackBufferPixels(), GetBackBufferPixels() + MEDIA_SCREEN_WIDTH * 40, first);
  // The three other ways to name the same corners: both axes swapped, y alone, x alone.
  const float corners[][4] = {
      {30.8f, 35.1f, 7.3f, 3.6f}, {7.3f, 35.1f, 30.8f, 3.6f}, {30.8f, 3.6f, 7.3f, 35.1f}};
  for (const auto& c : corners) {
    ResetBackBuffer();
    DrawFilledRectAA(c[0], c[1], c[2], c[3], White, 1, 0.0f);
    EXPECT_TRUE(std::equal(first, first + MEDIA_SCREEN_WIDTH * 40, GetBackBufferPixels()));
  }
}

TEST(RectFill, DrawsNothingForAnEmptyOrInvalidRectangle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // No width, no height, a single point off the pixel grid, then NaN once in an x and once in a y.
  const float rects[][4] = {
      {10, 10, 10, 50}, {10, 10, 50, 10}, {12.5f, 3, 12.5f, 3}, {nan, 0, 10, 10}, {0, 0, 10, nan}};
  for (const auto& r : rects) {
    ResetBackBuffer();
    DrawFilledRectAA(r[0], r[1], r[2], r[3], White, 1, 0.0f);
    const uint32_t* pixels = GetBackBufferPixels();
    EXPECT_TRUE(std::all_of(pixels, pixels + MEDIA_SCREEN_WIDTH * 64, [](uint32_t p) { return p == 0; }));
  }
}

TEST(RectFill, ClipsToTheBuffer) {
  ResetBackBuffer();
  // The right-most spectrum bar runs past the right edge.
  EXPECT_EQ(DrawFilledRectAA(1883.9598f, -15120.0f, 1988.6243f, 1080.0f, White, 1, 0.0f), 0);
  EXPECT_EQ(RedAt(1919, 0), 255);
  EXPECT_EQ(RedAt(1919, 1079), 255);
  // 0.0402 x 255 is 10.25, so clipping on the right must not disturb the fraction on the left.
  EXPECT_EQ(RedAt(1883, 500), 10);  // 0.0402 covered
  ResetBackBuffer();
  // After clipping, column 0 is covered from 0 to 0.5, and the bottom edge at 2.0 leaves row 2
  // untouched.
  DrawFilledRectAA(-10.5f, -5.0f, 0.5f, 2.0f, White, 1, 0.0f);
  EXPECT_EQ(RedAt(0, 0), 128);
  EXPECT_EQ(RedAt(1, 0), 0);
  EXPECT_EQ(RedAt(0, 2), 0);
  const float inf = std::numeric_limits<float>::infinity();
  ResetBackBuffer();
  DrawFilledRectAA(-inf, -inf, inf, inf, White, 1, 0.0f);
  EXPECT_EQ(RedAt(0, 0), 255);
  EXPECT_EQ(RedAt(1919, 1079), 255);
  ResetBackBuffer();
  // Both rectangles only touch the buffer's border, one starting at x 1920 and one ending at y 0,
  // so no area is left after clipping.
  DrawFilledRectAA(1920.0f, 0, 3000.0f, 1080.0f, White, 1, 0.0f);
  DrawFilledRectAA(0, -50.0f, 1920.0f, 0.0f, White, 1, 0.0f);
  EXPECT_EQ(RedAt(1919, 0), 0);
  EXPECT_EQ(RedAt(0, 0), 0);
}

TEST(RectFill, BlendsPartialCoverageOverWhatIsThere) {
  ResetBackBuffer();
  DrawFilledRectAA(0, 0, 4, 4, GetColorValue(0, 0, 255), 1, 0.0f);
  DrawFilledRectAA(1.5f, 0, 3, 4, GetColorValue(255, 0, 0), 1, 0.0f);
  // Half red over full blue is 127.5 in both channels, and each rounds up to 128 by itself.
  EXPECT_EQ(PixelAt(1, 1), GetColorValue(128, 0, 128));
  EXPECT_EQ(PixelAt(2, 1), GetColorValue(255, 0, 0));
  EXPECT_EQ(PixelAt(3, 1), GetColorValue(0, 0, 255));
}

TEST(RectFill, OutlineLeavesTheInsideUntouched) {
  ResetBackBuffer();
  // With the fill argument 0 the last argument is the border's thickness, and it grows inwards:
  // columns 10 and 11 are painted, 12 is not, and 30 lies outside.
  DrawFilledRectAA(10, 10, 30, 30, White, 0, 2.0f);
  EXPECT_EQ(RedAt(10, 20), 255);
  EXPECT_EQ(RedAt(11, 20), 255);
  EXPECT_EQ(RedAt(12, 20), 0);
  EXPECT_EQ(RedAt(20, 29), 255);
  EXPECT_EQ(RedAt(20, 20), 0);
  EXPECT_EQ(RedAt(30, 20), 0);
}

TEST(RectFill, ClearBlackensWhatWasDrawn) {
  ResetBackBuffer();
  DrawFilledRectAA(0.5f, 100.25f, 1919.5f, 1079.5f, White, 1, 0.0f);
  // Drops the rows that the draw itself marked, so the run found below can only come from the
  // clear.
  ForgetChangedRows();
  ClearDrawTarget();
  const uint32_t* pixels = GetBackBufferPixels();
  EXPECT_TRUE(std::all_of(pixels, pixels + MEDIA_SCREEN_WIDTH * MEDIA_SCREEN_HEIGHT,
                          [](uint32_t p) { return p == 0; }));
  // Only the rows that had been drawn on are cleared, so only they count as changed.
  int top = 0, end = 0;
  // The run is half-open: the top edge at 100.25 touches row 100, and the end is one past the last
  // row.
  ASSERT_EQ(FindChangedRowRun(0, &top, &end), 1);
  EXPECT_EQ(top, 100);
  EXPECT_EQ(end, MEDIA_SCREEN_HEIGHT);
}
