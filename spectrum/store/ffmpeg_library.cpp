// Opening FFmpeg's libraries at the first file that needs them; one attempt per run, whose
// outcome (the table or the reason it failed) every later file gets at once.
#include "spectrum/store/internal/ffmpeg_library.h"

#include <dlfcn.h>

#include <string>

#define FFMPEG_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

const char* FfmpegLibraryNames[FFMPEG_LIBRARY_COUNT] = {
    FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

namespace {

FfmpegLibrary gLibrary;
std::string gFailure;

// Fills the table: true, or false with gFailure set. The libraries stay open for the run, as
// their functions may be in use by any later load.
bool LoadFfmpegLibrary(void) {
  void* handles[FFMPEG_LIBRARY_COUNT] = {};
  for (int i = 0; i < FFMPEG_LIBRARY_COUNT; i++) {
    handles[i] = dlopen(FfmpegLibraryNames[i], RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      const char* error = dlerror();
      gFailure = error != nullptr ? error : FfmpegLibraryNames[i];
      return false;
    }
  }
#define FFMPEG_LOAD_FUNCTION(library, name)                                            \
  gLibrary.name = reinterpret_cast<decltype(&::name)>(dlsym(handles[library], #name)); \
  if (gLibrary.name == nullptr) {                                                      \
    gFailure = std::string(FfmpegLibraryNames[library]) + " has no " #name;            \
    return false;                                                                      \
  }
  FFMPEG_FUNCTIONS(FFMPEG_LOAD_FUNCTION)
#undef FFMPEG_LOAD_FUNCTION
  return true;
}

}  // namespace

const FfmpegLibrary& gFfmpeg = gLibrary;

const FfmpegLibrary* OpenFfmpegLibrary(const char** reason) {
  // A function-local static: the first caller loads, and a caller on another thread waits.
  static const bool loaded = LoadFfmpegLibrary();
  *reason = gFailure.c_str();
  return loaded ? &gLibrary : nullptr;
}
