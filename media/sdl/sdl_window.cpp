// The SDL backend's start and end: the window titled from the settings with a 1920 x 1080
// client area (scaled down to fit a smaller display), its renderer and streaming texture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/message_text.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/kit_settings.h"
#include "media/media.h"
#include "media/sdl/internal/sdl_backend.h"
#include "media/sdl/internal/sdl_letterbox.h"

static SdlBackendState Backend;

SdlBackendState* GetSdlBackend(void) { return &Backend; }

// Room the window may take on its display: the usable area less the window's frame.
static void GetAvailableArea(int* width, int* height) {
  *width = 0;
  *height = 0;
  int display = SDL_GetWindowDisplayIndex(Backend.Window);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(Backend.Window, &top, &left, &bottom, &right);
  *width = usable.w - left - right;
  *height = usable.h - top - bottom;
}

// Shrinks the window to the display when the whole picture does not fit on it.
static void FitWindow(void) {
  int availableWidth = 0, availableHeight = 0, width = 0, height = 0;
  GetAvailableArea(&availableWidth, &availableHeight);
  FitWindowToDisplay(availableWidth, availableHeight, &width, &height);
  if (width != MEDIA_SCREEN_WIDTH || height != MEDIA_SCREEN_HEIGHT) {
    SDL_SetWindowSize(Backend.Window, width, height);
    SDL_SetWindowPosition(Backend.Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
}

// True for a GL renderer whose driver draws on the CPU (no GPU, as under Xvfb): it spends
// whole cores on every 1080p picture, where SDL's software renderer needs a small part of one.
static bool IsCpuRasterisedGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  typedef const unsigned char* (*GlGetStringFunction)(unsigned int);
  auto glGetString = reinterpret_cast<GlGetStringFunction>(SDL_GL_GetProcAddress("glGetString"));
  if (glGetString == nullptr) return false;
  const unsigned int glRendererName = 0x1F01;
  const char* name = reinterpret_cast<const char*>(glGetString(glRendererName));
  if (name == nullptr) return false;
  const char* cpuDrivers[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
  for (const char* driver : cpuDrivers)
    if (std::strstr(name, driver) != nullptr) return true;
  return false;
}

// SDL's accelerated renderer, or null when it cannot be made, fails with X errors or turns out
// to draw on the CPU after all. A GL driver that cannot start (no memory for it, say) can fail
// with X errors of its own; they only decline the accelerated renderer, and `failure` says why.
static SDL_Renderer* CreateAcceleratedRenderer(bool* failed, char* failure, int failureBytes) {
  BeginCatchingX11Errors();
  SDL_Renderer* renderer = SDL_CreateRenderer(Backend.Window, -1, SDL_RENDERER_PRESENTVSYNC);
  *failed = EndCatchingX11Errors(failure, failureBytes) != 0;
  if (renderer != nullptr && (*failed || IsCpuRasterisedGl(renderer))) {
    BeginCatchingX11Errors();
    SDL_DestroyRenderer(renderer);
    EndCatchingX11Errors(nullptr, 0);
    renderer = nullptr;
  }
  return renderer;
}

// The accelerated renderer unless it draws on the CPU, else SDL's software one; null with the
// reason on stderr when neither can be made. Where the window system shows that GL could only
// be drawn by the CPU, GL is never loaded: its library and threads would stay for nothing.
static SDL_Renderer* CreateRenderer(void) {
  bool glFailed = false;
  char glFailure[192] = "";
  SDL_Renderer* renderer = nullptr;
  if (!IsGlDrawnOnCpu(Backend.Window))
    renderer = CreateAcceleratedRenderer(&glFailed, glFailure, sizeof glFailure);
  if (renderer != nullptr) return renderer;
  // The window's own surface, not a GL texture behind it, so the blit stays cheap.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer = SDL_CreateRenderer(Backend.Window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr)
    std::fprintf(stderr, "Tamsurel: cannot draw in the window: %s%s%s\n", SDL_GetError(),
                 glFailed ? "; the accelerated renderer failed too: " : "", glFailure);
  else if (glFailed)
    std::fprintf(stderr, "Tamsurel: the accelerated renderer failed (%s); drawing in software\n", glFailure);
  return renderer;
}

// 0, or -1 with the reason on stderr.
static int CreateWindowAndRenderer(const KitSettings* settings) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!settings->Windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  Backend.Window = SDL_CreateWindow(settings->Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT, flags);
  if (Backend.Window == nullptr) {
    std::fprintf(stderr, "Tamsurel: cannot open a window: %s\n", SDL_GetError());
    return -1;
  }
  WatchX11Errors(Backend.Window);
  if (settings->Windowed) FitWindow();
  // A scaled-down window looks better filtered than with dropped pixel rows.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  Backend.Renderer = CreateRenderer();
  if (Backend.Renderer == nullptr) return -1;
  Backend.Texture = SDL_CreateTexture(Backend.Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                      MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT);
  if (Backend.Texture == nullptr) {
    std::fprintf(stderr, "Tamsurel: cannot make the window's picture: %s\n", SDL_GetError());
    return -1;
  }
  SDL_ShowWindow(Backend.Window);
  // The frame's size is often known only once the window is on screen: fit it again then.
  if (settings->Windowed) FitWindow();
  return 0;
}

// Says which display could not be opened and why: SDL's reason comes from asking its driver
// for that kind of display alone, as the automatic choice forgets it.
static void ReportMissingDisplay(void) {
  struct DisplayKind {
    const char* Variable;
    const char* Driver;
    const char* Label;
  };
  const DisplayKind kinds[] = {{"DISPLAY", "x11", "the X display"},
                               {"WAYLAND_DISPLAY", "wayland", "the Wayland display"}};
  std::string reasons;
  for (const DisplayKind& kind : kinds) {
    const char* name = std::getenv(kind.Variable);
    if (name == nullptr || name[0] == '\0') continue;
    SDL_ClearError();
    if (std::strcmp(kind.Driver, "wayland") == 0 && !IsWaylandReachable())
      SDL_SetError("XDG_RUNTIME_DIR is not set, or is no absolute path");
    else if (SDL_VideoInit(kind.Driver) == 0) SDL_VideoQuit();
    reasons += std::string(reasons.empty() ? "" : "; ") + "cannot open " + kind.Label + " \"" +
               EscapeControlCharacters(name) + "\" (" + SDL_GetError() + ")";
  }
  if (reasons.empty()) reasons = "no display (DISPLAY or WAYLAND_DISPLAY is not set)";
  std::fprintf(stderr, "Tamsurel: cannot open a window: %s\n", reasons.c_str());
}

int StartBackend(void) {
  const KitSettings* settings = GetKitSettings();
  if (StartSdlVideo() != 0) {
    std::fprintf(stderr, "Tamsurel: cannot open a window: %s\n", SDL_GetError());
    return -1;
  }
  Backend.StartedSubsystems = SDL_INIT_VIDEO;
  // With no display at all SDL settles on its offscreen driver, whose window nobody can see;
  // unless that driver was asked for by name, there is no window to run in.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
      (wanted == nullptr || std::strstr(wanted, "offscreen") == nullptr)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Backend.StartedSubsystems = 0;
    ReportMissingDisplay();
    return -1;
  }
  // A program that keeps running while inactive keeps reading its joypads too.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, settings->RunWhileInactive ? "1" : "0");
  // Joypads are optional: without the subsystem the program runs on keyboard and mouse.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) Backend.StartedSubsystems |= SDL_INIT_JOYSTICK;
  SDL_EventState(SDL_DROPFILE, settings->AcceptDroppedFiles ? SDL_ENABLE : SDL_DISABLE);
  if (CreateWindowAndRenderer(settings) != 0) return -1;
  // A part-notch of fine scrolling left from an earlier run is forgotten.
  Backend.WheelUnitFraction = 0.0;
  StartPresentPacing();
  return 0;
}

void StopBackend(void) {
  CloseAllJoypads();
  if (Backend.Texture != nullptr) SDL_DestroyTexture(Backend.Texture);
  if (Backend.Renderer != nullptr) SDL_DestroyRenderer(Backend.Renderer);
  if (Backend.Window != nullptr) SDL_DestroyWindow(Backend.Window);
  StopWatchingX11Errors();
  Backend.Texture = nullptr;
  Backend.Renderer = nullptr;
  Backend.Window = nullptr;
  if (Backend.StartedSubsystems != 0) SDL_QuitSubSystem(Backend.StartedSubsystems);
  Backend.StartedSubsystems = 0;
  // The sound service has closed by now; this also ends SDL's own helpers (D-Bus and the like).
  SDL_Quit();
}
