// The kit's default font: a 16-pixel Japanese gothic face found through fontconfig and
// rendered with FreeType, with a cache of rendered glyphs.
#pragma once

#include <cstdint>

struct CachedGlyph {
  int Left;  // from the pen position to the bitmap's left column
  int Top;   // from the baseline up to the bitmap's top row
  int Width;
  int Rows;
  int Advance;              // whole pixels to the next pen position
  const uint8_t* Coverage;  // Width x Rows, 0..255
};

enum { TEXT_FONT_PIXEL_SIZE = 16 };

// Finds and opens the face: 0, or -1 after one line on standard error naming the font package.
int LoadTextFont(void);
void UnloadTextFont(void);
// Distance from the top of a text line down to its baseline.
int GetTextAscender(void);
// The rendered glyph of a code point (the missing-glyph box when the face lacks it), or null
// when no font is loaded.
const CachedGlyph* GetCachedGlyph(uint32_t codePoint);
