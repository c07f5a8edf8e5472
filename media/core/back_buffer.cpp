// The back buffer in memory, the draw-target, clear and colour calls, and the record of
// which rows changed since the last present (so a backend uploads only those), checked
// against the picture last shown.
#include "media/core/internal/back_buffer.h"

#include <algorithm>
#include <cstring>

alignas(64) static uint32_t BackBuffer[MEDIA_SCREEN_WIDTH * MEDIA_SCREEN_HEIGHT];
static uint8_t RowChanged[MEDIA_SCREEN_HEIGHT];
// A row that nothing drew on since the last clear is still black, so clearing skips it.
static uint8_t RowMayBeLit[MEDIA_SCREEN_HEIGHT];
// The picture as last settled, so that a screen drawn again alike on every pass (the prompts,
// the paused screen) is not sent to the display again; its pages are touched only by a
// backend that settles.
alignas(64) static uint32_t ShownPicture[MEDIA_SCREEN_WIDTH * MEDIA_SCREEN_HEIGHT];
static int ShownPictureValid = 0;

uint32_t* GetBackBufferPixels(void) { return BackBuffer; }

int FindChangedRowRun(int from, int* top, int* end) {
  int row = from;
  while (row < MEDIA_SCREEN_HEIGHT && !RowChanged[row]) ++row;
  if (row >= MEDIA_SCREEN_HEIGHT) return 0;
  *top = row;
  while (row < MEDIA_SCREEN_HEIGHT && RowChanged[row]) ++row;
  *end = row;
  return 1;
}

void MarkRowsDrawn(int top, int bottom) {
  if (top >= bottom) return;
  std::memset(RowChanged + top, 1, static_cast<size_t>(bottom - top));
  std::memset(RowMayBeLit + top, 1, static_cast<size_t>(bottom - top));
}

void ForgetChangedRows(void) { std::memset(RowChanged, 0, sizeof RowChanged); }

int SettleChangedRows(void) {
  const size_t rowBytes = MEDIA_SCREEN_WIDTH * sizeof(uint32_t);
  int changed = 0;
  for (int row = 0; row < MEDIA_SCREEN_HEIGHT; ++row) {
    if (!RowChanged[row]) continue;
    const uint32_t* pixels = BackBuffer + static_cast<size_t>(row) * MEDIA_SCREEN_WIDTH;
    uint32_t* shown = ShownPicture + static_cast<size_t>(row) * MEDIA_SCREEN_WIDTH;
    if (ShownPictureValid && std::memcmp(pixels, shown, rowBytes) == 0) {
      RowChanged[row] = 0;
      continue;
    }
    std::memcpy(shown, pixels, rowBytes);
    ++changed;
  }
  ShownPictureValid = 1;
  return changed;
}

void ResetBackBuffer(void) {
  std::memset(BackBuffer, 0, sizeof BackBuffer);
  std::memset(RowChanged, 1, sizeof RowChanged);
  std::memset(RowMayBeLit, 0, sizeof RowMayBeLit);
  ShownPictureValid = 0;
}

// Only the back buffer exists to draw on.
int SetDrawTarget(int target) { return target == MEDIA_DRAW_TARGET_BACK_BUFFER ? 0 : -1; }

// Blackens every row that may hold something, in runs, so a mostly empty picture clears cheaply.
int ClearDrawTarget(void) {
  int row = 0;
  while (row < MEDIA_SCREEN_HEIGHT) {
    if (!RowMayBeLit[row]) {
      ++row;
      continue;
    }
    int end = row;
    while (end < MEDIA_SCREEN_HEIGHT && RowMayBeLit[end]) ++end;
    std::memset(BackBuffer + static_cast<size_t>(row) * MEDIA_SCREEN_WIDTH, 0,
                static_cast<size_t>(end - row) * MEDIA_SCREEN_WIDTH * sizeof(uint32_t));
    std::memset(RowChanged + row, 1, static_cast<size_t>(end - row));
    std::memset(RowMayBeLit + row, 0, static_cast<size_t>(end - row));
    row = end;
  }
  return 0;
}

MediaColor GetColorValue(int red, int green, int blue) {
  uint32_t r = static_cast<uint32_t>(std::clamp(red, 0, 255));
  uint32_t g = static_cast<uint32_t>(std::clamp(green, 0, 255));
  uint32_t b = static_cast<uint32_t>(std::clamp(blue, 0, 255));
  return (r << 16) | (g << 8) | b;
}
