// Fitting the picture into a smaller display and mapping the pointer back to back-buffer
// pixels, letterbox bars included.
#include <gtest/gtest.h>

#include "media/sdl/internal/sdl_letterbox.h"

// Both sides are bounded at 16:9 with fractions dropped: 1366 x 728 is limited by height, 728 * 16
// / 9 = 1294.2, giving 1294 x 728, while 1919 x 1080 is limited by width, giving 1079 rows. A
// larger display never enlarges the window, and a size of 0 x 0 yields the full 1920 x 1080.
TEST(SdlLetterbox, WindowIsScaledDownOnlyWhenTheDisplayIsSmaller) {
  const struct {
    int AvailableWidth, AvailableHeight, Width, Height;
  } cases[] = {
      {2560, 1400, 1920, 1080}, {1920, 1080, 1920, 1080}, {1366, 728, 1294, 728},
      {1280, 1000, 1280, 720},  {0, 0, 1920, 1080},       {1919, 1080, 1919, 1079},
  };
  for (const auto& c : cases) {
    int width = 0, height = 0;
    FitWindowToDisplay(c.AvailableWidth, c.AvailableHeight, &width, &height);
    EXPECT_EQ(width, c.Width) << c.AvailableWidth << "x" << c.AvailableHeight;
    EXPECT_EQ(height, c.Height) << c.AvailableWidth << "x" << c.AvailableHeight;
  }
}

// Spare space is split evenly: 1000 x 540 holds a picture 960 wide, so X is (1000 - 960) / 2 = 20.
// At 1294 x 728 the height rounds down to 727 and the one spare row leaves Y at 0.
TEST(SdlLetterbox, PictureKeepsSixteenByNineCentred) {
  const struct {
    int OutputWidth, OutputHeight;
    LetterboxRect Box;
  } cases[] = {
      {1920, 1080, {0, 0, 1920, 1080}}, {960, 540, {0, 0, 960, 540}},   {1000, 540, {20, 0, 960, 540}},
      {960, 600, {0, 30, 960, 540}},    {1294, 728, {0, 0, 1294, 727}},
  };
  for (const auto& c : cases) {
    LetterboxRect box = ComputeLetterbox(c.OutputWidth, c.OutputHeight);
    EXPECT_EQ(box.X, c.Box.X);
    EXPECT_EQ(box.Y, c.Box.Y);
    EXPECT_EQ(box.Width, c.Box.Width);
    EXPECT_EQ(box.Height, c.Box.Height);
  }
}

// Points on the bars are not clamped: x 10 in a 1000-wide window gives (10 - 20) * 2 = -20, and x
// 980 gives 1920, one past the last column. In the 1 x 1000 window the picture height rounds down
// to 0, and the row must come out as -1.
TEST(SdlLetterbox, PointerMapsBackToBackBufferPixels) {
  const struct {
    int WindowX, WindowY, WindowWidth, WindowHeight, X, Y;
  } cases[] = {
      {0, 0, 1920, 1080, 0, 0},         {1919, 1079, 1920, 1080, 1919, 1079},
      {480, 270, 960, 540, 960, 540},   {959, 539, 960, 540, 1918, 1078},
      {10, 100, 1000, 540, -20, 200},   {980, 100, 1000, 540, 1920, 200},
      {995, 100, 1000, 540, 1950, 200}, {480, 10, 960, 600, 960, -40},
      {0, 500, 1, 1000, 0, -1},
  };
  for (const auto& c : cases) {
    int x = 0, y = 0;
    MapWindowToBackBuffer(c.WindowX, c.WindowY, c.WindowWidth, c.WindowHeight, &x, &y);
    EXPECT_EQ(x, c.X) << c.WindowX << "," << c.WindowY << " in " << c.WindowWidth << "x" << c.WindowHeight;
    EXPECT_EQ(y, c.Y) << c.WindowX << "," << c.WindowY << " in " << c.WindowWidth << "x" << c.WindowHeight;
  }
}
