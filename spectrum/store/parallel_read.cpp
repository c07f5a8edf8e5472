// Reading one long stretch of the loader's file into memory on several threads at once: the
// copy and the first touch of every page of the store's memory are shared out, which is
// what a long WAVE file's load mostly consists of.
#include <unistd.h>

#include <algorithm>

#include "base/work_pool.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_progress.h"
#include "spectrum/store/internal/parallel_read.h"
#include "spectrum/store/internal/store_config.h"
#include "spectrum/store/internal/store_source.h"

namespace {

// Below this many bytes per thread a thread costs more than it saves.
constexpr int64_t kMinBytesPerThread = static_cast<int64_t>(8) << 20;
// Pieces small enough that a cancelled load stops at once.
constexpr int64_t kPieceBytes = static_cast<int64_t>(1) << 20;

struct ReadStretch {
  const StoreSource* Source;
  int64_t Offset;
  uint8_t* Out;
  int64_t Bytes;
  int64_t Got;
  bool Cancelled;
};

void ReadStretchPieces(ReadStretch* stretch) {
  int fd = fileno(stretch->Source->File);
  while (stretch->Got < stretch->Bytes) {
    int64_t want = std::min(stretch->Bytes - stretch->Got, kPieceBytes);
    ssize_t got =
        pread(fd, stretch->Out + stretch->Got, static_cast<size_t>(want), stretch->Offset + stretch->Got);
    if (got <= 0) break;
    stretch->Got += got;
    if (ReportStoreProgress(stretch->Source, got) != 0) {
      stretch->Cancelled = true;
      break;
    }
  }
}

}  // namespace

int64_t ReadFileStretch(const StoreSource* source, int64_t offset, uint8_t* out, int64_t bytes) {
  int64_t count = std::min<int64_t>(CountLoadThreads(bytes), bytes / kMinBytesPerThread);
  if (count < 1) count = 1;
  ReadStretch stretches[STORE_MAX_THREADS];
  for (int64_t i = 0; i < count; i++) {
    int64_t from = bytes * i / count;
    stretches[i] = {source, offset + from, out + from, bytes * (i + 1) / count - from, 0, false};
  }
  RunWorkPool(count, static_cast<int>(count), [&](int64_t i) { ReadStretchPieces(&stretches[i]); });
  // A short read keeps what came before it, as one sequential read would.
  int64_t got = 0;
  bool cancelled = false;
  for (int64_t i = 0; i < count; i++) cancelled = cancelled || stretches[i].Cancelled;
  for (int64_t i = 0; i < count && got == bytes * i / count; i++) got += stretches[i].Got;
  return cancelled ? -1 : got;
}
