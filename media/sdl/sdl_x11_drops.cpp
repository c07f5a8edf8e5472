// The list of files a drop sends, read and queued here in place of SDL's reader, which takes a
// line that is no file URI ("a.wav", a comment) for a path starting one byte before the line,
// before its buffer for the first line, and reads past the end of "file:/" and "file://". The
// answer to the window's request for the list is taken as it arrives from the server and
// never reaches SDL; the list is read on the watch's own connection.
#include <SDL_syswm.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "media/core/internal/drop_queue.h"
#include "media/media.h"
#include "media/sdl/internal/sdl_backend.h"
// Last: its min and max macros would break the C++ headers after it.
#include <X11/Xatom.h>
#include <X11/Xlibint.h>

// The longest list read, in 32-bit units: 16 MiB, room for a full queue of the longest
// paths with every byte escaped.
static const long kMaxListUnits = 4L << 20;

// True when `host` (`length` bytes) names this computer: no host, "localhost" or its name.
static bool IsThisComputer(const char* host, size_t length) {
  if (length == 0 || (length == 9 && strncasecmp(host, "localhost", 9) == 0)) return true;
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) return false;
  return std::strlen(name) == length && strncasecmp(host, name, length) == 0;
}

static int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The path of a file URI of this computer, its escapes decoded; false for any other line:
// another scheme or host, no absolute path, or a zero byte, which no path holds.
static bool ReadFileUri(const std::string& line, std::string* path) {
  if (line.size() < 5 || strncasecmp(line.c_str(), "file:", 5) != 0 || line.find('\0') != std::string::npos)
    return false;
  size_t at = 5;
  if (line.compare(at, 2, "//") == 0) {
    size_t slash = line.find('/', at + 2);
    if (slash == std::string::npos || !IsThisComputer(line.c_str() + at + 2, slash - at - 2)) return false;
    at = slash;
  }
  if (at >= line.size() || line[at] != '/') return false;
  path->clear();
  for (; at < line.size(); ++at) {
    int high = line[at] == '%' && at + 2 < line.size() ? HexDigitValue(line[at + 1]) : -1;
    int low = high >= 0 ? HexDigitValue(line[at + 2]) : -1;
    if (low < 0) {
      *path += line[at];
      continue;
    }
    if (high == 0 && low == 0) return false;
    *path += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return true;
}

// Offers each file the list names to the queue and counts each other line; comments and
// empty lines are passed over. Lines end at CR, LF or both.
static void QueueListedFiles(const std::string& list) {
  std::string path;
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find_first_of("\r\n", start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (ReadFileUri(line, &path)) OfferDroppedPath(path.c_str());
    else NoteDroppedItemNotAFile(line.c_str());
  }
}

// The list the drop's source put on the window, taken off it; false when there is none in
// 8-bit units. A list longer than is read loses its last line read, cut short, and the rest.
static bool TakeDropList(SdlX11Watch& watch, std::string* list) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  int errors = watch.ProbeErrors;
  int status = XGetWindowProperty(watch.ProbeDisplay, watch.OwnWindow, XA_PRIMARY, 0, kMaxListUnits, True,
                                  AnyPropertyType, &type, &format, &items, &after, &value);
  bool readable = status == Success && watch.ProbeErrors == errors && format == 8 && value != nullptr;
  if (readable) list->assign(reinterpret_cast<const char*>(value), items);
  if (value != nullptr) XFree(value);
  if (readable && after > 0) {
    XDeleteProperty(watch.ProbeDisplay, watch.OwnWindow, XA_PRIMARY);
    size_t lastLineEnd = list->find_last_of("\r\n");
    list->erase(lastLineEnd == std::string::npos ? 0 : lastLineEnd);
    std::fprintf(stderr,
                 "Tamsurel: read only the first %ld MiB of a drop's list of files: the rest is left out\n",
                 kMaxListUnits * 4 >> 20);
  }
  return readable;
}

// Tells the drop's source that the drop is over, and whether anything of it was taken.
static void FinishDrop(SdlX11Watch& watch, bool taken) {
  XEvent finished = {};
  finished.xclient.type = ClientMessage;
  finished.xclient.window = watch.DropSource;
  finished.xclient.message_type = watch.XdndFinished;
  finished.xclient.format = 32;
  finished.xclient.data.l[0] = static_cast<long>(watch.OwnWindow);
  finished.xclient.data.l[1] = taken ? 1 : 0;
  finished.xclient.data.l[2] = taken ? static_cast<long>(watch.XdndActionCopy) : 0;
  XSendEvent(watch.ProbeDisplay, watch.DropSource, False, NoEventMask, &finished);
  XFlush(watch.ProbeDisplay);
}

static void ReadDrop(SdlX11Watch& watch, bool sent) {
  std::string list;
  if (!sent || !TakeDropList(watch, &list))
    std::fprintf(stderr, "Tamsurel: ignored a drop from another program: its list of files cannot be read\n");
  int waiting = GetDroppedFileCount();
  QueueListedFiles(list);
  FinishDrop(watch, GetDroppedFileCount() > waiting);
}

// Every answer with a text/uri-list to the window ends here; one that answers no drop of ours
// is passed over.
static Bool TakeDropAnswer(Display* display, XEvent* event, xEvent* wire) {
  SdlX11Watch& watch = GetSdlBackend()->X11;
  Bool queued = watch.PreviousWireToSelectionNotify(display, event, wire);
  const XSelectionEvent& answer = event->xselection;
  if (!queued || event->type != SelectionNotify || answer.requestor != watch.OwnWindow ||
      answer.target != watch.UriList)
    return queued;
  if (watch.DropPending && watch.ProbeDisplay != nullptr) ReadDrop(watch, answer.property != None);
  watch.DropPending = 0;
  return False;
}

void ReadX11Drops(void) {
  SdlX11Watch& watch = GetSdlBackend()->X11;
  watch.PreviousWireToSelectionNotify =
      XESetWireToEvent(watch.WatchedDisplay, SelectionNotify, TakeDropAnswer);
}

void StopReadingX11Drops(void) {
  SdlX11Watch& watch = GetSdlBackend()->X11;
  if (watch.PreviousWireToSelectionNotify != nullptr)
    XESetWireToEvent(watch.WatchedDisplay, SelectionNotify, watch.PreviousWireToSelectionNotify);
  watch.PreviousWireToSelectionNotify = nullptr;
}
