// X errors while the window is open: one caused by what another client sent us (a drag whose
// source is gone, an atom or window that does not exist) ends at most that drag and is reported
// once; one on our own resources ends the program as Xlib ends it, and so does a lost
// connection. The errors of a renderer being tried can be caught so that a failed one is only
// declined.
#include <SDL_syswm.h>

#include <cstdio>

#include "media/sdl/internal/sdl_backend.h"
// Last: it names the connection's resource range, and its min and max macros would break
// the C++ headers after it.
#include <X11/Xlibint.h>

static SdlX11Watch& GetX11Watch(void) { return GetSdlBackend()->X11; }

static bool NamesResource(unsigned char errorCode) {
  switch (errorCode) {
    case BadWindow:
    case BadPixmap:
    case BadCursor:
    case BadFont:
    case BadDrawable:
    case BadColor:
    case BadGC: return true;
    default: return false;
  }
}

int IsOtherClientsX11Error(unsigned char errorCode, unsigned long resourceId, unsigned long resourceBase,
                           unsigned long resourceMask, unsigned long ownWindow, int answeringDrag) {
  if (NamesResource(errorCode) && resourceId == ownWindow) return 0;
  // What SDL sends in answer to a drag names the drag's source and its types, all of them
  // the other client's word: whatever fails there, it failed on what that client named.
  if (answeringDrag) return 1;
  // Every atom we name was interned, which never fails; a missing one came in a message.
  if (errorCode == BadAtom) return 1;
  // Our connection's resources carry its resource base in the bits outside its mask.
  return NamesResource(errorCode) && (resourceId & ~resourceMask) != resourceBase;
}

static bool IsDragAnswer(unsigned long serial) {
  const SdlX11Watch& watch = GetX11Watch();
  for (int i = 0; i < watch.DragRequestCount; ++i)
    if (serial >= watch.DragRequests[i][0] && serial <= watch.DragRequests[i][1]) return true;
  return false;
}

static int HandleX11Error(Display* display, XErrorEvent* error) {
  SdlX11Watch& watch = GetX11Watch();
  if (display == watch.ProbeDisplay) {
    ++watch.ProbeErrors;
    return 0;
  }
  if (watch.CatchingErrors) {
    if (watch.CaughtErrors++ == 0)
      watch.FirstCaughtCodes[0] = error->error_code, watch.FirstCaughtCodes[1] = error->request_code,
      watch.FirstCaughtCodes[2] = error->minor_code;
    return 0;
  }
  if (display == watch.WatchedDisplay &&
      IsOtherClientsX11Error(error->error_code, error->resourceid, display->resource_base,
                             display->resource_mask, watch.OwnWindow, IsDragAnswer(error->serial))) {
    if (!watch.ForeignErrorReported) {
      char text[128] = "";
      XGetErrorText(display, error->error_code, text, sizeof text);
      std::fprintf(stderr,
                   "Tamsurel: ignored an X error caused by another program (%s, value 0x%lx, request %d); "
                   "its drag is over\n",
                   text, error->resourceid, error->request_code);
    }
    watch.ForeignErrorReported = 1;
    return 0;
  }
  auto previous = reinterpret_cast<XErrorHandler>(watch.PreviousErrorHandler);
  return previous != nullptr ? previous(display, error) : 0;
}

static bool IsDragMessage(const SdlX11Watch& watch, const XEvent& event) {
  if (event.type == SelectionNotify) return true;
  if (event.type != ClientMessage) return false;
  Atom type = event.xclient.message_type;
  return type == watch.XdndEnter || type == watch.XdndPosition || type == watch.XdndDrop ||
         type == watch.XdndLeave;
}

// Runs as SDL takes each X event, before it answers it: the requests of an answer to a drag
// message are numbered from the next request on, up to the first request of the next event.
// A watch, not a filter: setting a filter would drop the events already queued (the joypads
// found at start-up among them).
static int MarkDragAnswers(void*, SDL_Event* event) {
  SdlX11Watch& watch = GetX11Watch();
  if (event->type != SDL_SYSWMEVENT || watch.WatchedDisplay == nullptr ||
      event->syswm.msg->subsystem != SDL_SYSWM_X11)
    return 0;
  unsigned long next = NextRequest(watch.WatchedDisplay);
  if (watch.AnsweringDrag) watch.DragRequests[watch.DragRequestCount - 1][1] = next - 1;
  watch.AnsweringDrag = IsDragMessage(watch, event->syswm.msg->msg.x11.event);
  if (watch.AnsweringDrag) {
    const int kept = sizeof watch.DragRequests / sizeof watch.DragRequests[0];
    if (watch.DragRequestCount == kept) {
      for (int i = 1; i < kept; ++i)
        watch.DragRequests[i - 1][0] = watch.DragRequests[i][0],
                               watch.DragRequests[i - 1][1] = watch.DragRequests[i][1];
      --watch.DragRequestCount;
    }
    watch.DragRequests[watch.DragRequestCount][0] = next;
    watch.DragRequests[watch.DragRequestCount][1] = ~0UL;
    ++watch.DragRequestCount;
  }
  return 0;
}

void EndX11DragAnswer(void) {
  SdlX11Watch& watch = GetX11Watch();
  if (!watch.AnsweringDrag) return;
  watch.DragRequests[watch.DragRequestCount - 1][1] = NextRequest(watch.WatchedDisplay) - 1;
  watch.AnsweringDrag = 0;
}

void WatchX11Errors(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SdlX11Watch& watch = GetX11Watch();
  if (watch.WatchedDisplay != nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return;
  watch = SdlX11Watch();
  watch.WatchedDisplay = info.info.x11.display;
  watch.OwnWindow = info.info.x11.window;
  watch.PreviousErrorHandler = reinterpret_cast<SdlXErrorHandler>(XSetErrorHandler(HandleX11Error));
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(MarkDragAnswers, nullptr);
  CheckX11DragOffers();
}

void StopWatchingX11Errors(void) {
  SdlX11Watch& watch = GetX11Watch();
  if (watch.WatchedDisplay == nullptr) return;
  // Errors still on their way belong to requests made under this handler.
  XSync(watch.WatchedDisplay, False);
  StopCheckingX11DragOffers();
  SDL_DelEventWatch(MarkDragAnswers, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(watch.PreviousErrorHandler));
  watch = SdlX11Watch();
}

void BeginCatchingX11Errors(void) {
  SdlX11Watch& watch = GetX11Watch();
  watch.CaughtErrors = 0;
  watch.CatchingErrors = watch.WatchedDisplay != nullptr;
}

int EndCatchingX11Errors(char* description, int descriptionBytes) {
  SdlX11Watch& watch = GetX11Watch();
  if (!watch.CatchingErrors) return 0;
  XSync(watch.WatchedDisplay, False);
  watch.CatchingErrors = 0;
  if (watch.CaughtErrors > 0 && description != nullptr) {
    char text[128] = "";
    XGetErrorText(watch.WatchedDisplay, watch.FirstCaughtCodes[0], text, sizeof text);
    std::snprintf(description, static_cast<size_t>(descriptionBytes), "X error %s on request %d.%d", text,
                  watch.FirstCaughtCodes[1], watch.FirstCaughtCodes[2]);
  }
  return watch.CaughtErrors;
}
