// ALSA's own error lines kept off the terminal. SDL reaches ALSA through libasound, which writes
// every failed lookup of a device as several lines of its configuration's workings; with the
// handler set here they are dropped, and the backend's one line says what failed.
#include <dlfcn.h>

#include "media/sdl/internal/sdl_backend.h"

// libasound's snd_lib_error_handler_t, without its headers: the program does not link ALSA.
typedef void (*AlsaErrorHandler)(const char* file, int line, const char* function, int error,
                                 const char* format, ...);

static void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors(void) {
  // Only a libasound that SDL has loaded already: the handler lives in that copy.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return;
  auto setHandler = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(library, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(DropAlsaError);
  dlclose(library);
}
