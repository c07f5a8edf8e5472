// The drop queue: paths in the order they were dropped, at most MEDIA_DROP_QUEUE_CAPACITY
// waiting; the kit's count and take calls read it. What a drop brought that it could not take
// is counted by cause and said in one line a cause, so a flood of paths makes no flood of lines.
#include "media/core/internal/drop_queue.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "base/message_text.h"
#include "media/core/internal/kit_settings.h"
#include "media/media.h"

// The refusals of one cause: how many, and the first of them for its message.
struct DropRefusals {
  long long Count = 0;
  std::string First;
  size_t FirstBytes = 0;
};

static std::deque<std::string> DroppedPaths;
static DropRefusals RefusedForFullQueue, RefusedForLength, RefusedAsNoFile;

// Bytes of a refused item shown at most: a path too long to queue is too long for a line.
static const size_t kShownItemBytes = 48;

int QueueDroppedPath(const char* path) {
  if (DroppedPaths.size() >= MEDIA_DROP_QUEUE_CAPACITY) return DROP_QUEUE_FULL;
  size_t length = strnlen(path, MEDIA_PATH_CAPACITY);
  if (length >= MEDIA_PATH_CAPACITY) return DROP_PATH_TOO_LONG;
  DroppedPaths.emplace_back(path, length);
  return 0;
}

static void NoteRefusal(DropRefusals* refusals, const char* item) {
  if (refusals->Count++ > 0) return;
  refusals->FirstBytes = std::strlen(item);
  refusals->First = item;
}

// The start of `text` for a message, cut before a character rather than inside one, escaped,
// and marked "..." where it was cut.
static std::string ShowItem(const std::string& text) {
  if (text.size() <= kShownItemBytes) return EscapeControlCharacters(text.c_str());
  size_t cut = kShownItemBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return EscapeControlCharacters(text.substr(0, cut).c_str()) + "...";
}

void ClearDropQueue(void) {
  DroppedPaths.clear();
  RefusedForFullQueue = RefusedForLength = RefusedAsNoFile = DropRefusals();
}

int AddDroppedPath(const char* utf8Path) {
  if (!GetKitSettings()->AcceptDroppedFiles || utf8Path == nullptr) return -1;
  return QueueDroppedPath(utf8Path) == 0 ? 0 : -1;
}

void OfferDroppedPath(const char* utf8Path) {
  if (!GetKitSettings()->AcceptDroppedFiles || utf8Path == nullptr) return;
  int result = QueueDroppedPath(utf8Path);
  if (result == DROP_QUEUE_FULL) NoteRefusal(&RefusedForFullQueue, utf8Path);
  if (result == DROP_PATH_TOO_LONG) NoteRefusal(&RefusedForLength, utf8Path);
}

void NoteDroppedItemNotAFile(const char* item) {
  if (GetKitSettings()->AcceptDroppedFiles) NoteRefusal(&RefusedAsNoFile, item);
}

void ReportRefusedDrops(void) {
  const DropRefusals& noFile = RefusedAsNoFile;
  if (noFile.Count == 1)
    std::fprintf(stderr, "Tamsurel: ignored '%s' of a drop: it is not the URI of a file on this computer\n",
                 ShowItem(noFile.First).c_str());
  else if (noFile.Count > 1)
    std::fprintf(
        stderr,
        "Tamsurel: ignored %lld items of a drop, '%s' the first: they are not the URIs of files on this "
        "computer\n",
        noFile.Count, ShowItem(noFile.First).c_str());
  const DropRefusals& length = RefusedForLength;
  if (length.Count == 1)
    std::fprintf(stderr, "Tamsurel: cannot queue a dropped path of %zu bytes ('%s'): a path has at most %d\n",
                 length.FirstBytes, ShowItem(length.First).c_str(), MEDIA_PATH_CAPACITY - 1);
  else if (length.Count > 1)
    std::fprintf(
        stderr,
        "Tamsurel: cannot queue %lld dropped paths of %d bytes or more, the first of %zu bytes ('%s'): a "
        "path has at most %d\n",
        length.Count, MEDIA_PATH_CAPACITY, length.FirstBytes, ShowItem(length.First).c_str(),
        MEDIA_PATH_CAPACITY - 1);
  // Nothing leaves the queue within a drop: every path after the first it refused was refused too.
  const DropRefusals& full = RefusedForFullQueue;
  std::string first = EscapeControlCharacters(full.First.c_str());
  if (full.Count == 1)
    std::fprintf(stderr, "Tamsurel: cannot queue the dropped file '%s': %d files are waiting already\n",
                 first.c_str(), MEDIA_DROP_QUEUE_CAPACITY);
  else if (full.Count > 1)
    std::fprintf(stderr,
                 "Tamsurel: cannot queue %lld dropped files, '%s' and the %lld after it: %d files are "
                 "waiting already\n",
                 full.Count, first.c_str(), full.Count - 1, MEDIA_DROP_QUEUE_CAPACITY);
  RefusedForFullQueue = RefusedForLength = RefusedAsNoFile = DropRefusals();
}

int GetDroppedFileCount(void) { return static_cast<int>(DroppedPaths.size()); }

// A path too long for the caller's buffer leaves the queue without being copied, so the
// caller never sees a cut path and is not offered the same one again.
int TakeDroppedPath(char* out, size_t capacity) {
  if (DroppedPaths.empty()) return -1;
  std::string path = std::move(DroppedPaths.front());
  DroppedPaths.pop_front();
  if (out == nullptr || capacity == 0) return -1;
  if (path.size() >= capacity) {
    out[0] = '\0';
    return -1;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}
