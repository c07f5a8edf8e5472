// Helpers for tests that look at presented pictures: lit boxes, lit counts, single pixels.
#include <algorithm>

#include "media/script/script.h"

// Strictly above `threshold` in at least one colour channel; the top byte is ignored. At threshold
// 16, 0xFF101010 is unlit and 0x00001100 is lit.
static bool IsLit(uint32_t pixel, int threshold) {
  int red = static_cast<int>((pixel >> 16) & 0xFF);
  int green = static_cast<int>((pixel >> 8) & 0xFF);
  int blue = static_cast<int>(pixel & 0xFF);
  return red > threshold || green > threshold || blue > threshold;
}

// Keeps the callers' loops inside the picture. A region that is reversed or wholly outside ends up
// empty, so they visit no pixel.
static void ClipRegion(int* left, int* top, int* right, int* bottom) {
  *left = std::clamp(*left, 0, static_cast<int>(MEDIA_SCREEN_WIDTH));
  *right = std::clamp(*right, 0, static_cast<int>(MEDIA_SCREEN_WIDTH));
  *top = std::clamp(*top, 0, static_cast<int>(MEDIA_SCREEN_HEIGHT));
  *bottom = std::clamp(*bottom, 0, static_cast<int>(MEDIA_SCREEN_HEIGHT));
}

// Right and bottom edges are exclusive, in the region and in the box; with nothing lit the box
// stays all zeros.
ScriptBox FindLitBox(const uint32_t* pixels, int left, int top, int right, int bottom, int threshold) {
  ScriptBox box{0, 0, 0, 0, 0};
  ClipRegion(&left, &top, &right, &bottom);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!IsLit(pixels[static_cast<size_t>(y) * MEDIA_SCREEN_WIDTH + x], threshold)) continue;
      // Rows are scanned downwards, so the first lit pixel settles the top edge and only the other
      // three can still move.
      if (!box.Found) box = ScriptBox{1, x, y, x + 1, y + 1};
      box.Left = std::min(box.Left, x);
      box.Right = std::max(box.Right, x + 1);
      box.Bottom = y + 1;
    }
  }
  return box;
}

int CountLitPixels(const uint32_t* pixels, int left, int top, int right, int bottom, int threshold) {
  int count = 0;
  ClipRegion(&left, &top, &right, &bottom);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      count += IsLit(pixels[static_cast<size_t>(y) * MEDIA_SCREEN_WIDTH + x], threshold);
  return count;
}

// Outside the picture the result is 0, the same as for a pixel whose value is 0.
uint32_t GetPicturePixel(const uint32_t* pixels, int x, int y) {
  if (x < 0 || x >= MEDIA_SCREEN_WIDTH || y < 0 || y >= MEDIA_SCREEN_HEIGHT) return 0;
  return pixels[static_cast<size_t>(y) * MEDIA_SCREEN_WIDTH + x];
}
