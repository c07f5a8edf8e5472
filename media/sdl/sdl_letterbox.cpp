// Fitting the 1920 x 1080 picture into the window and mapping the pointer back: the window
// opens scaled down when the display is smaller, the picture keeps 16:9 with black bars.
#include "media/sdl/internal/sdl_letterbox.h"

#include <algorithm>
#include <cmath>

#include "media/media.h"

void FitWindowToDisplay(int availableWidth, int availableHeight, int* width, int* height) {
  *width = MEDIA_SCREEN_WIDTH;
  *height = MEDIA_SCREEN_HEIGHT;
  if (availableWidth <= 0 || availableHeight <= 0) return;
  if (availableWidth >= MEDIA_SCREEN_WIDTH && availableHeight >= MEDIA_SCREEN_HEIGHT) return;
  const double fullWidth = MEDIA_SCREEN_WIDTH, fullHeight = MEDIA_SCREEN_HEIGHT;
  double scale = std::min(availableWidth / fullWidth, availableHeight / fullHeight);
  *width = std::max(16, static_cast<int>(std::floor(fullWidth * scale)));
  *height = std::max(9, static_cast<int>(std::floor(fullHeight * scale)));
}

LetterboxRect ComputeLetterbox(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0)
    return LetterboxRect{0, 0, MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT};
  // Compare cross products so the choice between full width and full height is exact.
  int64_t wide = static_cast<int64_t>(outputWidth) * MEDIA_SCREEN_HEIGHT;
  int64_t tall = static_cast<int64_t>(outputHeight) * MEDIA_SCREEN_WIDTH;
  LetterboxRect box{0, 0, outputWidth, outputHeight};
  if (wide > tall) box.Width = static_cast<int>(tall / MEDIA_SCREEN_HEIGHT);
  else if (tall > wide) box.Height = static_cast<int>(wide / MEDIA_SCREEN_WIDTH);
  box.X = (outputWidth - box.Width) / 2;
  box.Y = (outputHeight - box.Height) / 2;
  return box;
}

// A window too thin to show any of the picture has no position on it.
static int ScaleToBackBuffer(int position, int offset, int extent, int size) {
  if (extent <= 0) return -1;
  double scaled = std::floor(static_cast<double>(position - offset) * size / extent);
  return static_cast<int>(std::clamp(scaled, -1.0e6, 1.0e6));
}

void MapWindowToBackBuffer(int windowX, int windowY, int windowWidth, int windowHeight, int* x, int* y) {
  LetterboxRect box = ComputeLetterbox(windowWidth, windowHeight);
  *x = ScaleToBackBuffer(windowX, box.X, box.Width, MEDIA_SCREEN_WIDTH);
  *y = ScaleToBackBuffer(windowY, box.Y, box.Height, MEDIA_SCREEN_HEIGHT);
}
