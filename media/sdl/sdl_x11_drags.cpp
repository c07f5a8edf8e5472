// The types a drag offers, checked before SDL reads them: SDL asks the server for the name of
// each type and uses the answer unchecked, so a type naming an atom that does not exist would
// end the program. Each XdndEnter is checked as it arrives from the server, before it is
// queued, on a connection of our own (the window's connection is busy reading it). A drag that
// names a missing atom, or whose list of types cannot be read, reaches SDL offering nothing and
// cannot drop; a list reaches it as the message's three types, text/uri-list first, so that SDL
// never reads a list that may have changed since. A drop of a drag offering text/uri-list is
// marked for the drop reader, which takes the list in SDL's place.
#include <SDL_syswm.h>

#include <cstdio>

#include "media/sdl/internal/sdl_backend.h"
// Last: its min and max macros would break the C++ headers after it.
#include <X11/Xatom.h>
#include <X11/Xlibint.h>

static const int kMaxListedTypes = 64;

// The types the drag offers, at most `capacity`; -1 when its list cannot be read.
static int ReadOfferedTypes(SdlX11Watch& watch, const long* data, Atom* types, int capacity) {
  int count = 0;
  if ((data[1] & 1) == 0) {
    for (int i = 2; i < 5; ++i)
      if (data[i] != 0) types[count++] = static_cast<Atom>(data[i]);
    return count;
  }
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  int errors = watch.ProbeErrors;
  int status = XGetWindowProperty(watch.ProbeDisplay, static_cast<Window>(data[0]),
                                  static_cast<Atom>(watch.XdndTypeList), 0, capacity, False, XA_ATOM, &type,
                                  &format, &items, &after, &value);
  bool readable = status == Success && watch.ProbeErrors == errors && (value == nullptr || format == 32);
  if (readable && value != nullptr)
    for (unsigned long i = 0; i < items && count < capacity; ++i)
      types[count++] = reinterpret_cast<Atom*>(value)[i];
  if (value != nullptr) XFree(value);
  return readable ? count : -1;
}

// The first type that is not an atom of the server, or 0 when all are.
static Atom FindMissingType(SdlX11Watch& watch, Atom* types, int count) {
  if (count == 0) return 0;
  char* names[kMaxListedTypes] = {};
  int errors = watch.ProbeErrors;
  XGetAtomNames(watch.ProbeDisplay, types, count, names);
  Atom missing = 0;
  for (int i = 0; i < count; ++i) {
    if (names[i] == nullptr && missing == 0) missing = types[i];
    if (names[i] != nullptr) XFree(names[i]);
  }
  return missing == 0 && watch.ProbeErrors != errors ? types[0] : missing;
}

static void ReportBadDrag(SdlX11Watch& watch, Atom missing) {
  if (watch.BadDragReported) return;
  watch.BadDragReported = 1;
  if (missing != 0)
    std::fprintf(
        stderr, "Tamsurel: ignored a drag from another program: it offers atom 0x%lx, which does not exist\n",
        missing);
  else
    std::fprintf(stderr, "Tamsurel: ignored a drag from another program: its list of types cannot be read\n");
}

// Rewrites the offer in `data` as at most three checked types, or none.
static void CheckOffer(SdlX11Watch& watch, long* data) {
  Atom types[kMaxListedTypes];
  int count = watch.ProbeDisplay != nullptr ? ReadOfferedTypes(watch, data, types, kMaxListedTypes) : 0;
  Atom missing = count > 0 ? FindMissingType(watch, types, count) : 0;
  if (count < 0 || missing != 0) {
    ReportBadDrag(watch, missing);
    count = 0;
  }
  int kept = 0;
  Atom passed[3] = {};
  for (int i = 0; i < count; ++i)
    if (types[i] == watch.UriList) passed[kept++] = types[i];
  for (int i = 0; i < count && kept < 3; ++i)
    if (types[i] != watch.UriList) passed[kept++] = types[i];
  data[1] &= ~1L;
  for (int i = 0; i < 3; ++i) data[2 + i] = static_cast<long>(passed[i]);
  watch.UriListOffered = kept > 0 && passed[0] == watch.UriList;
  watch.DropPending = 0;
}

// SDL asks the source of a drop of text/uri-list for the list; the drop reader waits for it.
static Bool CheckDragOffer(Display* display, XEvent* event, xEvent* wire) {
  SdlX11Watch& watch = GetSdlBackend()->X11;
  Bool queued = watch.PreviousWireToClientMessage(display, event, wire);
  if (!queued || event->type != ClientMessage) return queued;
  if (event->xclient.message_type == watch.XdndEnter) CheckOffer(watch, event->xclient.data.l);
  if (event->xclient.message_type == watch.XdndDrop) {
    watch.DropSource = static_cast<unsigned long>(event->xclient.data.l[0]);
    watch.DropPending = watch.UriListOffered;
  }
  return queued;
}

void CheckX11DragOffers(void) {
  SdlX11Watch& watch = GetSdlBackend()->X11;
  Display* display = watch.WatchedDisplay;
  watch.ProbeDisplay = XOpenDisplay(DisplayString(display));
  if (watch.ProbeDisplay == nullptr)
    std::fprintf(stderr, "Tamsurel: cannot open a second X connection; drops on the window are refused\n");
  Atom* atoms[] = {&watch.XdndEnter,    &watch.XdndPosition, &watch.XdndDrop,     &watch.XdndLeave,
                   &watch.XdndTypeList, &watch.UriList,      &watch.XdndFinished, &watch.XdndActionCopy};
  const char* names[] = {"XdndEnter",    "XdndPosition",  "XdndDrop",     "XdndLeave",
                         "XdndTypeList", "text/uri-list", "XdndFinished", "XdndActionCopy"};
  for (int i = 0; i < 8; ++i) *atoms[i] = XInternAtom(display, names[i], False);
  watch.PreviousWireToClientMessage = XESetWireToEvent(display, ClientMessage, CheckDragOffer);
  ReadX11Drops();
}

void StopCheckingX11DragOffers(void) {
  SdlX11Watch& watch = GetSdlBackend()->X11;
  if (watch.PreviousWireToClientMessage != nullptr)
    XESetWireToEvent(watch.WatchedDisplay, ClientMessage, watch.PreviousWireToClientMessage);
  watch.PreviousWireToClientMessage = nullptr;
  StopReadingX11Drops();
  if (watch.ProbeDisplay != nullptr) XCloseDisplay(watch.ProbeDisplay);
  watch.ProbeDisplay = nullptr;
}
