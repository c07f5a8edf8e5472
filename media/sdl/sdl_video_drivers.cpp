// The choice of SDL's video driver: SDL's own order, less Wayland where no Wayland display can
// be reached. Wayland's client library says on stderr that XDG_RUNTIME_DIR is missing each time
// it is tried without one, which would stand above the player's own line about the display.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "media/sdl/internal/sdl_backend.h"

bool IsWaylandReachable(void) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] == '/';
}

int StartSdlVideo(void) {
  const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((wanted != nullptr && wanted[0] != '\0') || IsWaylandReachable())
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
  std::string others;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (std::strcmp(SDL_GetVideoDriver(i), "wayland") == 0) continue;
    others += (others.empty() ? "" : ",") + std::string(SDL_GetVideoDriver(i));
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
  int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return started;
}
