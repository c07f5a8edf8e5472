// Finds the kit's default face (IPAGothic, else any face covering Japanese) through
// fontconfig, opens it with FreeType at 16 pixels, and caches the glyphs it renders.
#include "media/core/internal/text_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/message_text.h"

struct GlyphEntry {
  CachedGlyph Glyph;
  std::vector<uint8_t> Pixels;
};

// A pass draws a few dozen distinct characters; the cap only bounds a pathological stream.
enum { GLYPH_CACHE_LIMIT = 4096 };

static FT_Library FontLibrary = nullptr;
static FT_Face FontFace = nullptr;
static int FontAscender = 0;
static std::unordered_map<uint32_t, GlyphEntry> GlyphCache;

// Characters every text of the program needs: kana, a kanji, the ideographic space.
static const FcChar32 RequiredCharacters[] = {0x30C9, 0x97F3, 0x3000};

static bool CoversJapanese(FcPattern* font) {
  FcCharSet* characters = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) return false;
  for (FcChar32 character : RequiredCharacters)
    if (!FcCharSetHasChar(characters, character)) return false;
  return true;
}

static std::string GetFontFile(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::string();
  return std::string(reinterpret_cast<const char*>(file));
}

// The file of the first face in `fonts` that covers Japanese, or empty; frees the set.
static std::string TakeFirstJapaneseFile(FcFontSet* fonts) {
  std::string file;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && file.empty(); ++i)
    if (CoversJapanese(fonts->fonts[i])) file = GetFontFile(fonts->fonts[i]);
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  return file;
}

// The first face of the family IPAGothic that covers Japanese, if installed.
static std::string FindNamedFace(FcConfig* config) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
  std::string file = TakeFirstJapaneseFile(FcFontList(config, pattern, objects));
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

// The best sans-serif match for Japanese that really covers it.
static std::string FindJapaneseFace(FcConfig* config) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  std::string file = TakeFirstJapaneseFile(FcFontSort(config, pattern, FcFalse, nullptr, &result));
  FcPatternDestroy(pattern);
  return file;
}

// Asks a configuration of its own each time, so fonts installed or removed meanwhile count.
static std::string FindFaceFile(void) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::string();
  std::string file = FindNamedFace(config);
  if (file.empty()) file = FindJapaneseFace(config);
  FcConfigDestroy(config);
  return file;
}

int LoadTextFont(void) {
  if (FontFace != nullptr) return 0;
  std::string file = FindFaceFile();
  if (file.empty()) {
    std::fprintf(stderr, "Tamsurel: no Japanese font found; install the package fonts-ipafont-gothic\n");
    return -1;
  }
  FT_Error error = FT_Init_FreeType(&FontLibrary);
  if (error == 0) error = FT_New_Face(FontLibrary, file.c_str(), 0, &FontFace);
  if (error == 0) error = FT_Set_Pixel_Sizes(FontFace, 0, TEXT_FONT_PIXEL_SIZE);
  if (error == 0) {
    FontAscender = static_cast<int>((FontFace->size->metrics.ascender + 32) >> 6);
    return 0;
  }
  UnloadTextFont();
  std::string name = EscapeControlCharacters(file.c_str());
  if (error == FT_Err_Out_Of_Memory)
    std::fprintf(stderr, "Tamsurel: cannot open the font %s: out of memory\n", name.c_str());
  else std::fprintf(stderr, "Tamsurel: cannot open the font %s: FreeType error %d\n", name.c_str(), error);
  return -1;
}

void UnloadTextFont(void) {
  GlyphCache.clear();
  if (FontFace != nullptr) FT_Done_Face(FontFace);
  if (FontLibrary != nullptr) FT_Done_FreeType(FontLibrary);
  FontFace = nullptr;
  FontLibrary = nullptr;
  FontAscender = 0;
}

int GetTextAscender(void) { return FontAscender; }

// Copies FreeType's grey or one-bit bitmap into 0..255 coverage, row after row.
static void CopyGlyphBitmap(const FT_Bitmap& bitmap, std::vector<uint8_t>* pixels) {
  pixels->assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* target = pixels->data() + static_cast<size_t>(row) * bitmap.width;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        target[column] = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
      else if (bitmap.num_grays > 1)
        target[column] = static_cast<uint8_t>(source[column] * 255u / (bitmap.num_grays - 1u));
    }
  }
}

// Renders one code point anti-aliased at the face's 16-pixel size into `entry`.
static bool RenderGlyph(uint32_t codePoint, GlyphEntry* entry) {
  FT_UInt index = FT_Get_Char_Index(FontFace, codePoint);
  if (FT_Load_Glyph(FontFace, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = FontFace->glyph;
  CopyGlyphBitmap(slot->bitmap, &entry->Pixels);
  entry->Glyph.Left = slot->bitmap_left;
  entry->Glyph.Top = slot->bitmap_top;
  entry->Glyph.Width = static_cast<int>(slot->bitmap.width);
  entry->Glyph.Rows = static_cast<int>(slot->bitmap.rows);
  entry->Glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
  entry->Glyph.Coverage = entry->Pixels.data();
  return true;
}

// Renders a glyph once and hands out the cached copy from then on.
const CachedGlyph* GetCachedGlyph(uint32_t codePoint) {
  if (FontFace == nullptr) return nullptr;
  auto found = GlyphCache.find(codePoint);
  if (found != GlyphCache.end()) return &found->second.Glyph;
  if (GlyphCache.size() >= GLYPH_CACHE_LIMIT) GlyphCache.clear();
  GlyphEntry entry{};
  if (!RenderGlyph(codePoint, &entry)) return nullptr;
  auto inserted = GlyphCache.emplace(codePoint, std::move(entry));
  // The vector's buffer moved with the entry; point at its new home.
  inserted.first->second.Glyph.Coverage = inserted.first->second.Pixels.data();
  return &inserted.first->second.Glyph;
}
