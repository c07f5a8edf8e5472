// X11 peer of the real-window tests: XDND drag source, WM close, XTEST input, screenshots.
#include "tests/e2e/x11_peer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Plays the rest of the desktop for a window under test, over one shared Xlib connection.
// OpenPeerDisplay must succeed before any window call here, since they use that connection
// unchecked. Window lookup and property checks poll in 20 ms steps, while a drop runs as an event
// loop that answers the target's messages from a throwaway source window. Keys, buttons and
// pointer moves go in through the server's input, so they reach whichever window has the focus or
// lies under the pointer.
Display* gDisplay;
int gLastError;

// Records an X error instead of ending the process (Xlib's default): a window that is not yet
// mapped makes XGetImage fail, and the caller simply tries again.
int RecordError(Display*, XErrorEvent* error) {
  gLastError = error->error_code;
  return 0;
}

// Passing False creates an atom that does not exist yet, so the result can be sent or compared
// without checking for None.
Atom Intern(const char* name) { return XInternAtom(gDisplay, name, False); }

// Depth-first search of the window tree for a window named `title`.
Window FindWindowByTitle(Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(gDisplay, window, &name) && name != nullptr) {
    bool same = strcmp(name, title) == 0;
    XFree(name);
    if (same) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // A window may vanish between being listed and being queried; the query then fails and its
  // branch counts as holding no match.
  if (!XQueryTree(gDisplay, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  // The walk stops at the first match, yet the child list is still freed below.
  for (unsigned i = 0; i < count && found == 0; i++) found = FindWindowByTitle(children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

void SendClientMessage(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.display = gDisplay;
  event.xclient.window = target;
  event.xclient.message_type = type;
  // Format 32 has Xlib read the data as longs, even where a long is 64 bits wide; 32 bits of each
  // are sent.
  event.xclient.format = 32;
  long data[5] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; i++) event.xclient.data.l[i] = data[i];
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events that client selected.
  XSendEvent(gDisplay, target, False, NoEventMask, &event);
  XFlush(gDisplay);
}

// Waits for the next X event, at most until `deadline`.
bool NextEvent(XEvent* event, std::chrono::steady_clock::time_point deadline) {
  // Xlib may already have read events off the socket into its own queue, where poll would not see
  // them, so the queue is checked before each wait. XPending also flushes requests still buffered.
  // An event already queued is returned even after the deadline.
  while (!XPending(gDisplay)) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd = {ConnectionNumber(gDisplay), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
  XNextEvent(gDisplay, event);
  return true;
}

// Hands the uri list to the drop target that asks for it.
void AnswerSelectionRequest(const XSelectionRequestEvent& request, Atom uriList, const std::string& list) {
  XEvent reply;
  memset(&reply, 0, sizeof reply);
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor that the conversion was refused; it stays so for a target other than
  // the uri list.
  reply.xselection.property = None;
  if (request.target == uriList) {
    // In pieces a request can carry, so a list may be longer than the largest request.
    const size_t piece = 1 << 20;
    // The first piece replaces old data and later ones append. A list of 2,500,000 bytes goes out
    // as 1,048,576, 1,048,576 and 402,848 bytes. The test for zero lets an empty list through
    // once, so the property exists with no bytes in it.
    for (size_t at = 0; at == 0 || at < list.size(); at += piece)
      XChangeProperty(gDisplay, request.requestor, request.property, uriList, 8,
                      at == 0 ? PropModeReplace : PropModeAppend,
                      reinterpret_cast<const unsigned char*>(list.data() + at),
                      static_cast<int>(std::min(piece, list.size() - at)));
    reply.xselection.property = request.property;
  }
  // Sent after the property is written, because the requestor reads the property once this notice
  // arrives.
  XSendEvent(gDisplay, request.requestor, False, NoEventMask, &reply);
  XFlush(gDisplay);
}

}  // namespace

// Percent-encodes all but unreserved characters and '/', as file managers do.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  // The unsigned type keeps bytes from 0x80 up positive, as isalnum requires and as two hex digits
  // need: a space becomes %20, and a two-byte UTF-8 letter becomes two escapes.
  for (unsigned char c : path) {
    if (isalnum(c) || strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

bool OpenPeerDisplay(const char* name) {
  gDisplay = XOpenDisplay(name);
  // The handler applies to the whole process, not just to this connection.
  XSetErrorHandler(RecordError);
  return gDisplay != nullptr;
}

void ClosePeerDisplay(void) {
  if (gDisplay != nullptr) XCloseDisplay(gDisplay);
  gDisplay = nullptr;
}

unsigned long WaitForWindowTitled(const char* title, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    // Searching before looking at the clock gives at least one search even with a timeout of zero.
    Window found = FindWindowByTitle(DefaultRootWindow(gDisplay), title);
    if (found != 0) return found;
    poll(nullptr, 0, 20);
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

std::string GetWindowTitle(unsigned long window) {
  XTextProperty property;
  std::string title;
  // Reads _NET_WM_NAME, whereas the search by title goes by WM_NAME, so the two can differ. A
  // window without this property gives an empty string.
  if (XGetTextProperty(gDisplay, window, &property, Intern("_NET_WM_NAME")) && property.value != nullptr) {
    title.assign(reinterpret_cast<char*>(property.value), property.nitems);
    XFree(property.value);
  }
  return title;
}

bool GetWindowSize(unsigned long window, int* width, int* height) {
  XWindowAttributes attributes;
  // On failure the outputs keep their old values, which is why the drag code sets its sizes to
  // zero first.
  if (!XGetWindowAttributes(gDisplay, window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

namespace {

// A window announces drops (XdndAware) a moment after it appears: true once it has.
bool WaitUntilDropAware(Window target) {
  bool aware = false;
  auto awareDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!aware && std::chrono::steady_clock::now() < awareDeadline) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* value = nullptr;
    // A successful call does not mean the property exists: a missing one also gives Success, with
    // a count of zero.
    aware = XGetWindowProperty(gDisplay, target, Intern("XdndAware"), 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &value) == Success &&
            count > 0;
    if (value != nullptr) XFree(value);
    if (!aware) poll(nullptr, 0, 20);
  }
  if (!aware) fprintf(stderr, "x11 peer: the window does not accept drops\n");
  return aware;
}

// Makes a drag source owning the drop selection and moves a drag of a uri list to the
// window's centre: the source window.
Window EnterDrag(Window target) {
  Window root = DefaultRootWindow(gDisplay);
  Window source = XCreateSimpleWindow(gDisplay, root, 0, 0, 1, 1, 0, 0, 0);
  // Ownership is taken before the target hears of the drag, so a request for the data finds this
  // source at once.
  XSetSelectionOwner(gDisplay, Intern("XdndSelection"), source, CurrentTime);
  int width = 0, height = 0, rootX = 0, rootY = 0;
  GetWindowSize(target, &width, &height);
  Window child;
  XTranslateCoordinates(gDisplay, target, root, width / 2, height / 2, &rootX, &rootY, &child);
  // The top byte of the second value is the XDND version, 5. Its lowest bit is clear, meaning that
  // the types offered are the ones listed inline.
  SendClientMessage(target, Intern("XdndEnter"), static_cast<long>(source), 5L << 24,
                    static_cast<long>(Intern("text/uri-list")), 0, 0);
  // Root coordinates share one value, x in the high 16 bits and y in the low: a centre at 400, 300
  // is sent as 26214700.
  SendClientMessage(target, Intern("XdndPosition"), static_cast<long>(source), 0,
                    (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
                    static_cast<long>(Intern("XdndActionCopy")));
  return source;
}

}  // namespace

void AbandonDragOnWindow(unsigned long target, bool leave) {
  if (!WaitUntilDropAware(target)) return;
  Window source = EnterDrag(target);
  if (leave) SendClientMessage(target, Intern("XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
  XDestroyWindow(gDisplay, source);
  XSync(gDisplay, False);
}

void SendBadDragToWindow(unsigned long target, BadDrag kind) {
  if (!WaitUntilDropAware(target)) return;
  // Atoms are 29-bit values handed out from 1 on: this one no server has made.
  const long missing = 0x1FFFFFF0;
  Window root = DefaultRootWindow(gDisplay);
  Window made = XCreateSimpleWindow(gDisplay, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(gDisplay, Intern("XdndSelection"), made, CurrentTime);
  long source = static_cast<long>(made), flags = 5L << 24, types[3] = {missing, missing + 1, 0};
  if (kind == BadDrag::LIST_OF_MISSING_ATOMS) {
    // The one real type stands third, between missing atoms, so a target has to get past bad
    // entries to find it.
    Atom list[4] = {static_cast<Atom>(missing), static_cast<Atom>(missing + 1), Intern("text/uri-list"),
                    static_cast<Atom>(missing + 2)};
    // Format 32 data is passed as an array of longs, which Atom matches in size.
    XChangeProperty(gDisplay, made, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list), 4);
    // The lowest bit tells the target to read the types from XdndTypeList on the source window
    // instead of relying on the inline ones.
    flags |= 1;
  } else if (kind == BadDrag::SOURCE_IN_TARGETS_RANGE) {
    // Within the range of the target's connection, where its resource ids are made.
    source = static_cast<long>((target & ~0xFFFFUL) | 0xFFF0);
    types[0] = static_cast<long>(Intern("text/uri-list")), types[1] = 0;
  }
  SendClientMessage(target, Intern("XdndEnter"), source, flags, types[0], types[1], types[2]);
  int width = 0, height = 0, rootX = 0, rootY = 0;
  GetWindowSize(target, &width, &height);
  Window child;
  XTranslateCoordinates(gDisplay, target, root, width / 2, height / 2, &rootX, &rootY, &child);
  SendClientMessage(target, Intern("XdndPosition"), source, 0, (static_cast<long>(rootX) << 16) | rootY,
                    CurrentTime, static_cast<long>(Intern("XdndActionCopy")));
  SendClientMessage(target, Intern("XdndDrop"), source, 0, CurrentTime, 0, 0);
  XSync(gDisplay, False);
  XDestroyWindow(gDisplay, made);
  XSync(gDisplay, False);
}

void DestroyWindowOf(unsigned long window) {
  XDestroyWindow(gDisplay, window);
  XSync(gDisplay, False);
}

int DropFilesOnWindow(unsigned long target, const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) list += FileUri(path) + "\r\n";
  return DropUriListOnWindow(target, list);
}

// Returns 0 once the target reports the drop finished, even if it reports that it did not take it;
// only `accepted` tells these apart. `accepted` is left untouched when the drop never finishes.
int DropUriListOnWindow(unsigned long target, const std::string& list, bool* accepted) {
  if (!WaitUntilDropAware(target)) return 1;
  Atom uriList = Intern("text/uri-list");
  Window source = EnterDrag(target);

  // One limit of five seconds covers the whole exchange, not each event.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool dropped = false;
  int result = 1;
  XEvent event;
  while (result != 0 && NextEvent(&event, deadline)) {
    if (event.type == SelectionRequest) {
      // Answered at any point, since a target may ask for the data before or after the drop
      // itself.
      AnswerSelectionRequest(event.xselectionrequest, uriList, list);
    } else if (event.type == ClientMessage && event.xclient.window != source) {
      continue;  // an answer to an earlier drag, whose source is gone, is none to this one
    } else if (event.type == ClientMessage && event.xclient.message_type == Intern("XdndStatus")) {
      // The lowest bit says whether the target would take a drop here; when clear, the drag ends
      // with result 1.
      if (!(event.xclient.data.l[1] & 1)) break;
      // A target may send several status messages, but the drop must be sent once.
      if (!dropped)
        SendClientMessage(target, Intern("XdndDrop"), static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == Intern("XdndFinished")) {
      if (accepted != nullptr) *accepted = (event.xclient.data.l[1] & 1) != 0;
      result = 0;
    }
  }
  if (result != 0) fprintf(stderr, "x11 peer: the drop was refused or did not finish in time\n");
  XDestroyWindow(gDisplay, source);
  XFlush(gDisplay);
  return result;
}

void FocusWindow(unsigned long window) {
  // If the window is not viewable the server reports an error, which the handler records, and the
  // focus stays where it was.
  XSetInputFocus(gDisplay, window, RevertToParent, CurrentTime);
  XFlush(gDisplay);
}

void AskWindowToClose(unsigned long window) {
  // This is only a request: the window's owner decides what to do, and the call does not wait for
  // it.
  SendClientMessage(window, Intern("WM_PROTOCOLS"), static_cast<long>(Intern("WM_DELETE_WINDOW")),
                    CurrentTime, 0, 0, 0);
}

void SendKey(unsigned long keysym, bool down) {
  // Only the key itself is sent, without modifiers, so Shift needs its own press and release. The
  // server holds a key down until its release is sent.
  XTestFakeKeyEvent(gDisplay, XKeysymToKeycode(gDisplay, keysym), down, CurrentTime);
  XFlush(gDisplay);
}

void SendPointerTo(unsigned long window, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child;
  // XTEST moves the pointer in root coordinates: with the window at 100, 50, the point 10, 20
  // becomes 110, 70.
  XTranslateCoordinates(gDisplay, window, DefaultRootWindow(gDisplay), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(gDisplay, DefaultScreen(gDisplay), rootX, rootY, CurrentTime);
  XFlush(gDisplay);
}

void SendButton(unsigned button, bool down) {
  // The event carries no position, so the pointer has to be moved to its place first.
  XTestFakeButtonEvent(gDisplay, button, down, CurrentTime);
  XFlush(gDisplay);
}

bool GrabWindowPixels(unsigned long window, std::vector<uint32_t>* pixels, int* width, int* height) {
  if (!GetWindowSize(window, width, height)) return false;
  XImage* image = XGetImage(gDisplay, window, 0, 0, static_cast<unsigned>(*width),
                            static_cast<unsigned>(*height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    // A failed capture still leaves a buffer of the right size, all zero, beside the false result;
    // if the size query fails, the buffer is not touched.
    pixels->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
    return false;
  }
  pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  // Pixel x, y lands at y * width + x, so at width 640 the pixel 3, 2 has index 1283. The mask
  // clears whatever lies above the 24 colour bits.
  for (int y = 0; y < *height; y++)
    for (int x = 0; x < *width; x++)
      (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(*width) + static_cast<size_t>(x)] =
          XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return true;
}
