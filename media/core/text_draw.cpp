// Formatted text: printf formatting into a stack buffer, UTF-8 decoding, and the glyphs of
// the default face blended into the back buffer with the text's top-left at (x, y).
#include <cstdarg>
#include <cstdio>

#include "media/core/internal/back_buffer.h"
#include "media/core/internal/text_font.h"

// Longer texts are cut at this many bytes; the program's texts are a few dozen.
enum { TEXT_FORMAT_CAPACITY = 1024, UTF8_REPLACEMENT = 0xFFFD };

// Reads one code point at *cursor and moves past it; a malformed sequence yields U+FFFD for
// its first byte so the rest still decodes.
static uint32_t DecodeUtf8(const unsigned char** cursor) {
  const unsigned char* p = *cursor;
  uint32_t lead = p[0];
  int length = 0;
  uint32_t codePoint = 0;
  if (lead < 0x80) {
    *cursor = p + 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) length = 2, codePoint = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) length = 3, codePoint = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) length = 4, codePoint = lead & 0x07;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      length = 0;
      break;
    }
    codePoint = (codePoint << 6) | (p[i] & 0x3F);
  }
  static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 0 || codePoint < smallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    *cursor = p + 1;
    return UTF8_REPLACEMENT;
  }
  *cursor = p + length;
  return codePoint;
}

// Blends one glyph's coverage with its pen position at (penX, baseline), clipped.
static void BlendGlyph(const CachedGlyph& glyph, int penX, int baseline, uint32_t color) {
  int left = penX + glyph.Left;
  int top = baseline - glyph.Top;
  int firstRow = top < 0 ? -top : 0;
  int endRow = glyph.Rows;
  if (top + endRow > MEDIA_SCREEN_HEIGHT) endRow = MEDIA_SCREEN_HEIGHT - top;
  int firstColumn = left < 0 ? -left : 0;
  int endColumn = glyph.Width;
  if (left + endColumn > MEDIA_SCREEN_WIDTH) endColumn = MEDIA_SCREEN_WIDTH - left;
  if (firstRow >= endRow || firstColumn >= endColumn) return;
  uint32_t* pixels = GetBackBufferPixels();
  for (int row = firstRow; row < endRow; ++row) {
    const uint8_t* coverage = glyph.Coverage + static_cast<size_t>(row) * glyph.Width;
    uint32_t* target = pixels + static_cast<size_t>(top + row) * MEDIA_SCREEN_WIDTH + left;
    for (int column = firstColumn; column < endColumn; ++column) {
      uint32_t amount = coverage[column];
      if (amount == 0) continue;
      uint32_t below = target[column];
      uint32_t mixed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t b = (below >> shift) & 0xFF;
        uint32_t a = (color >> shift) & 0xFF;
        mixed |= ((b * (255 - amount) + a * amount + 127) / 255) << shift;
      }
      target[column] = mixed;
    }
  }
  MarkRowsDrawn(top + firstRow, top + endRow);
}

int DrawFormattedText(int x, int y, MediaColor color, const char* utf8Format, ...) {
  if (utf8Format == nullptr || GetTextAscender() == 0) return -1;
  char text[TEXT_FORMAT_CAPACITY];
  va_list values;
  va_start(values, utf8Format);
  int written = std::vsnprintf(text, sizeof text, utf8Format, values);
  va_end(values);
  if (written < 0) return -1;
  // Pen positions stay in int64 so a far-off x cannot overflow while walking the text.
  int64_t penX = x;
  int64_t baseline = static_cast<int64_t>(y) + GetTextAscender();
  const int64_t margin = 2 * TEXT_FONT_PIXEL_SIZE;
  if (baseline < -margin || baseline > MEDIA_SCREEN_HEIGHT + margin) return 0;
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(text);
  while (*cursor != 0 && penX < MEDIA_SCREEN_WIDTH + margin) {
    const CachedGlyph* glyph = GetCachedGlyph(DecodeUtf8(&cursor));
    if (glyph == nullptr) continue;
    if (penX > -2 * margin)
      BlendGlyph(*glyph, static_cast<int>(penX), static_cast<int>(baseline), color & 0xFFFFFF);
    penX += glyph->Advance;
  }
  return 0;
}
