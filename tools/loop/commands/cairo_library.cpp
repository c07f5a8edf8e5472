// Opening libcairo at the first picture; one attempt per run.
#include "tools/loop/commands/internal/cairo_library.h"

#include <dlfcn.h>

#include <string>

namespace {

// Loads libcairo at run time into one process-wide table of function pointers. OpenCairoLibrary
// runs the load once, through a static local, and from then on hands out either that table or the
// failure text the load left in gFailure.
const char kCairoLibraryName[] = "libcairo.so.2";

CairoLibrary gLibrary;
std::string gFailure;

// Fills the table: true, or false with gFailure set.
bool LoadCairoLibrary(void) {
  void* handle = dlopen(kCairoLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    gFailure = error != nullptr ? error : kCairoLibraryName;
    return false;
  }
#define CAIRO_LOAD_FUNCTION(name)                                            \
  gLibrary.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (gLibrary.name == nullptr) {                                            \
    gFailure = std::string(kCairoLibraryName) + " has no " #name;            \
    return false;                                                            \
  }
  // One missing symbol fails the whole load, so a caller that gets the table can count on each
  // listed function being set.
  CAIRO_FUNCTIONS(CAIRO_LOAD_FUNCTION)
#undef CAIRO_LOAD_FUNCTION
  void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
  // Fontconfig is optional: RTLD_NOLOAD finds it only if it is already in the process, and its
  // absence does not fail the load.
  if (fontconfig != nullptr)
    gLibrary.FinishFontconfig = reinterpret_cast<void (*)(void)>(dlsym(fontconfig, "FcFini"));
  return true;
}

}  // namespace

const CairoLibrary* OpenCairoLibrary(const char** reason) {
  static const bool loaded = LoadCairoLibrary();
  *reason = gFailure.c_str();
  return loaded ? &gLibrary : nullptr;
}
