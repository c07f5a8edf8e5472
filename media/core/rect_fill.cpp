// The filled anti-aliased rectangle: exact area coverage of every pixel the rectangle
// touches, clipped to the back buffer, blended over what is there.
#include <algorithm>
#include <cmath>

#include "media/core/internal/back_buffer.h"

struct CoverageSpan {
  int First;  // first pixel touched
  int End;    // one past the last pixel touched
  float FirstCoverage;
  float LastCoverage;  // of pixel End - 1; equals FirstCoverage when one pixel is touched
};

// Finds the pixels that the interval [low, high) covers within 0..limit and how much of the
// first and last of them; false when nothing of it lies inside.
static bool FindCoverageSpan(double low, double high, int limit, CoverageSpan* span) {
  low = std::max(low, 0.0);
  high = std::min(high, static_cast<double>(limit));
  if (!(low < high)) return false;
  span->First = static_cast<int>(std::floor(low));
  span->End = static_cast<int>(std::ceil(high));
  if (span->End - span->First == 1) {
    span->FirstCoverage = static_cast<float>(high - low);
    span->LastCoverage = span->FirstCoverage;
  } else {
    span->FirstCoverage = static_cast<float>(span->First + 1 - low);
    span->LastCoverage = static_cast<float>(high - (span->End - 1));
  }
  return true;
}

// Mixes `color` over `pixel` by `amount` (0..1), rounding each channel to nearest.
static uint32_t BlendPixel(uint32_t pixel, uint32_t color, float amount) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    float below = static_cast<float>((pixel >> shift) & 0xFF);
    float above = static_cast<float>((color >> shift) & 0xFF);
    float mixed = below + (above - below) * amount + 0.5f;
    uint32_t channel = static_cast<uint32_t>(std::clamp(mixed, 0.0f, 255.0f));
    out |= channel << shift;
  }
  return out;
}

// The last blend of one edge column down the fully covered rows: the pixel below is most
// often the same from row to row, so its result is reused instead of blended again.
struct EdgeBlend {
  uint32_t Below;
  uint32_t Result;
  bool Known;
};

static uint32_t BlendEdge(EdgeBlend* edge, uint32_t pixel, uint32_t color, float amount) {
  if (!edge->Known || edge->Below != pixel) *edge = EdgeBlend{pixel, BlendPixel(pixel, color, amount), true};
  return edge->Result;
}

// Fills a row covered fully from top to bottom: solid inside, the two edge columns blended.
static void FillFullRow(uint32_t* row, const CoverageSpan& columns, uint32_t color, EdgeBlend edges[2]) {
  int last = columns.End - 1;
  row[columns.First] = BlendEdge(&edges[0], row[columns.First], color, columns.FirstCoverage);
  if (columns.First == last) return;
  row[last] = BlendEdge(&edges[1], row[last], color, columns.LastCoverage);
  std::fill(row + columns.First + 1, row + last, color);
}

// Fills a row of which `rowCoverage` (less than all) is covered vertically.
static void FillPartialRow(uint32_t* row, const CoverageSpan& columns, float rowCoverage, uint32_t color) {
  int last = columns.End - 1;
  row[columns.First] = BlendPixel(row[columns.First], color, columns.FirstCoverage * rowCoverage);
  if (columns.First == last) return;
  row[last] = BlendPixel(row[last], color, columns.LastCoverage * rowCoverage);
  for (int x = columns.First + 1; x < last; ++x) row[x] = BlendPixel(row[x], color, rowCoverage);
}

// Fills the area between two corners given in either order.
static int FillRectCoverage(float x1, float y1, float x2, float y2, uint32_t color) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return -1;
  if (x1 == x2 || y1 == y2) return 0;
  CoverageSpan columns;
  CoverageSpan rows;
  if (!FindCoverageSpan(std::min(x1, x2), std::max(x1, x2), MEDIA_SCREEN_WIDTH, &columns)) return 0;
  if (!FindCoverageSpan(std::min(y1, y2), std::max(y1, y2), MEDIA_SCREEN_HEIGHT, &rows)) return 0;
  uint32_t* pixels = GetBackBufferPixels();
  color &= 0xFFFFFF;
  EdgeBlend edges[2] = {};
  for (int y = rows.First; y < rows.End; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * MEDIA_SCREEN_WIDTH;
    float rowCoverage = 1.0f;
    if (y == rows.First) rowCoverage = rows.FirstCoverage;
    else if (y == rows.End - 1) rowCoverage = rows.LastCoverage;
    if (rowCoverage >= 1.0f) FillFullRow(row, columns, color, edges);
    else FillPartialRow(row, columns, rowCoverage, color);
  }
  MarkRowsDrawn(rows.First, rows.End);
  return 0;
}

// Draws the outline as four bands `thickness` wide inside the rectangle, none overlapping.
static int DrawRectOutline(float x1, float y1, float x2, float y2, uint32_t color, float thickness) {
  if (std::isnan(thickness)) return -1;
  float left = std::min(x1, x2), right = std::max(x1, x2);
  float top = std::min(y1, y2), bottom = std::max(y1, y2);
  float band = thickness > 0.0f ? thickness : 1.0f;
  if (2.0f * band >= right - left || 2.0f * band >= bottom - top)
    return FillRectCoverage(left, top, right, bottom, color);
  FillRectCoverage(left, top, right, top + band, color);
  FillRectCoverage(left, bottom - band, right, bottom, color);
  FillRectCoverage(left, top + band, left + band, bottom - band, color);
  return FillRectCoverage(right - band, top + band, right, bottom - band, color);
}

int DrawFilledRectAA(float x1, float y1, float x2, float y2, MediaColor color, int fill, float thickness) {
  if (!fill) return DrawRectOutline(x1, y1, x2, y2, color, thickness);
  return FillRectCoverage(x1, y1, x2, y2, color);
}
