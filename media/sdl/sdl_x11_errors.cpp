// X errors while the window is open: one caused by a request to another client's window (a drag
// source that went away mid-drag) is reported once and ignored instead of ending the program, and
// the errors of a renderer being tried can be caught so that a failed one is only declined.
#include <SDL_syswm.h>

#include <cstdio>

#include "media/sdl/sdl_backend.h"
// Last: it names the connection's resource range, and its min and max macros would break
// the C++ headers after it.
#include <X11/Xlibint.h>

static Display* WatchedDisplay = nullptr;
static XErrorHandler PreviousErrorHandler = nullptr;
static bool ForeignErrorReported = false;
static bool CatchingErrors = false;
static int CaughtErrors = 0;
static XErrorEvent FirstCaughtError;

// Every resource our connection made (the window, its children, their pixmaps and contexts)
// carries the connection's resource base in the bits outside its mask.
static bool IsOwnResource(Display* display, XID resource) {
  return (resource & ~display->resource_mask) == display->resource_base;
}

static int HandleX11Error(Display* display, XErrorEvent* error) {
  if (CatchingErrors) {
    if (CaughtErrors++ == 0) FirstCaughtError = *error;
    return 0;
  }
  // A window of another client can vanish between its message and our reply to it; nothing of
  // ours is wrong then, and the drag it belonged to is simply over.
  if (error->error_code == BadWindow && !IsOwnResource(display, error->resourceid)) {
    if (!ForeignErrorReported)
      std::fprintf(stderr,
                   "Tamsurel: ignored an X error: window 0x%lx of another program is gone (request %d)\n",
                   error->resourceid, error->request_code);
    ForeignErrorReported = true;
    return 0;
  }
  return PreviousErrorHandler != nullptr ? PreviousErrorHandler(display, error) : 0;
}

void WatchX11Errors(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (WatchedDisplay != nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  WatchedDisplay = info.info.x11.display;
  ForeignErrorReported = false;
  PreviousErrorHandler = XSetErrorHandler(HandleX11Error);
}

void StopWatchingX11Errors(void) {
  if (WatchedDisplay == nullptr) return;
  // Errors still on their way belong to requests made under this handler.
  XSync(WatchedDisplay, False);
  XSetErrorHandler(PreviousErrorHandler);
  PreviousErrorHandler = nullptr;
  WatchedDisplay = nullptr;
}

void BeginCatchingX11Errors(void) {
  CaughtErrors = 0;
  CatchingErrors = WatchedDisplay != nullptr;
}

int EndCatchingX11Errors(char* description, int descriptionBytes) {
  if (!CatchingErrors) return 0;
  XSync(WatchedDisplay, False);
  CatchingErrors = false;
  if (CaughtErrors > 0 && description != nullptr) {
    char text[128] = "";
    XGetErrorText(WatchedDisplay, FirstCaughtError.error_code, text, sizeof text);
    std::snprintf(description, size_t(descriptionBytes), "X error %s on request %d.%d", text,
                  FirstCaughtError.request_code, FirstCaughtError.minor_code);
  }
  return CaughtErrors;
}
