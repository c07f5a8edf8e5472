// Cairo opened when seam first draws: a table of the functions the seam picture calls, filled
// from libcairo by name at run time, so that the tool starts without it (and within as little
// memory as before) and only --plot needs it.
#pragma once

#include <cairo.h>

// clang-format off
#define CAIRO_FUNCTIONS(X)               \
  X(cairo_image_surface_create)          \
  X(cairo_surface_write_to_png_stream)   \
  X(cairo_surface_destroy)               \
  X(cairo_create)                        \
  X(cairo_destroy)                       \
  X(cairo_status)                        \
  X(cairo_status_to_string)              \
  X(cairo_set_source_rgb)                \
  X(cairo_set_antialias)                 \
  X(cairo_set_line_width)                \
  X(cairo_paint)                         \
  X(cairo_move_to)                       \
  X(cairo_line_to)                       \
  X(cairo_stroke)                        \
  X(cairo_select_font_face)              \
  X(cairo_set_font_size)                 \
  X(cairo_text_extents)                  \
  X(cairo_show_text)                     \
  X(cairo_debug_reset_static_data)
// clang-format on

struct CairoLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member is declared by the name
#define CAIRO_DECLARE_FUNCTION(name) decltype(&::name) name;
  CAIRO_FUNCTIONS(CAIRO_DECLARE_FUNCTION)
#undef CAIRO_DECLARE_FUNCTION
  // fontconfig's FcFini, from the copy that Cairo loaded (null where there is none): after
  // cairo_debug_reset_static_data it frees the configuration that Cairo's text read.
  void (*FinishFontconfig)(void);
};

// The table, libcairo opened by the first call and kept for the rest of the run; null when it
// or one of its functions is missing, with the reason in `reason`.
const CairoLibrary* OpenCairoLibrary(const char** reason);
