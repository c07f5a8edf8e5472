// The drop queue: paths in the order they were dropped, at most MEDIA_DROP_QUEUE_CAPACITY
// waiting; the kit's count and take calls read it.
#include "media/core/internal/drop_queue.h"

#include <cstring>
#include <deque>
#include <string>

#include "media/core/internal/kit_settings.h"
#include "media/media.h"

static std::deque<std::string> DroppedPaths;

int QueueDroppedPath(const char* path) {
  if (path == nullptr) return -1;
  if (DroppedPaths.size() >= MEDIA_DROP_QUEUE_CAPACITY) return -1;
  size_t length = strnlen(path, MEDIA_PATH_CAPACITY);
  if (length >= MEDIA_PATH_CAPACITY) return -1;
  DroppedPaths.emplace_back(path, length);
  return 0;
}

void ClearDropQueue(void) { DroppedPaths.clear(); }

int AddDroppedPath(const char* utf8Path) {
  if (!GetKitSettings()->AcceptDroppedFiles) return -1;
  return QueueDroppedPath(utf8Path);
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
