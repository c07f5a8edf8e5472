// Whether GL in the window would be drawn by the CPU, judged from what the window system
// offers before any GL library is loaded: an X server without direct rendering (DRI2, DRI3 or
// NVIDIA's GLX), as Xvfb, or Wayland without a GPU render node, leaves GL to Mesa's software
// rasteriser, which spends whole cores where SDL's software renderer needs a small part of one.
#include <SDL_syswm.h>
#include <dirent.h>

#include <cstdlib>
#include <cstring>

#include "media/sdl/internal/sdl_backend.h"
// Last: its macros would break the C++ headers after it.
#include <X11/Xlib.h>

// The X server can hand GL to a GPU driver in the client.
static bool OffersDirectRendering(Display* display) {
  const char* extensions[] = {"DRI3", "DRI2", "NV-GLX"};
  int opcode = 0, event = 0, error = 0;
  for (const char* name : extensions)
    if (XQueryExtension(display, name, &opcode, &event, &error)) return true;
  return false;
}

// A DRM render node: the device a GPU driver renders through.
static bool HasRenderNode(void) {
  DIR* devices = opendir("/dev/dri");
  if (devices == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(devices))
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) found = true;
  closedir(devices);
  return found;
}

// Mesa's own switches that force its software rasteriser.
static bool IsSoftwareGlAsked(void) {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always != nullptr && always[0] != '\0' && std::strcmp(always, "0") != 0 &&
      std::strcmp(always, "false") != 0)
    return true;
  const char* gallium = std::getenv("GALLIUM_DRIVER");
  return gallium != nullptr &&
         (std::strcmp(gallium, "llvmpipe") == 0 || std::strcmp(gallium, "softpipe") == 0);
}

bool IsGlDrawnOnCpu(SDL_Window* window) {
  if (IsSoftwareGlAsked()) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  if (info.subsystem == SDL_SYSWM_X11) return !OffersDirectRendering(info.info.x11.display);
  if (info.subsystem == SDL_SYSWM_WAYLAND) return !HasRenderNode();
  return false;
}
