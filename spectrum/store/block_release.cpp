// Freeing the bytes of a sample block: a large block on a thread of its own, since unmapping
// gigabytes keeps the kernel busy long enough (about 0.1 ms per MiB) to stall the window
// that let go of it.
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "base/thread_start.h"
#include "spectrum/store/internal/block_release.h"
#include "spectrum/store/internal/store_config.h"
#include "spectrum/store/internal/store_test_hooks.h"

namespace {

// Freeing needs little stack, and a small one keeps the thread within a tight address-space limit.
constexpr size_t kFreeThreadStackBytes = static_cast<size_t>(64) << 10;

struct PendingFree {
  uint8_t* Bytes;
  int64_t ByteCount;
};

std::mutex gPendingLock;
std::condition_variable gPendingDone;
int gPendingFrees = 0;

void FreeBytes(uint8_t* bytes, int64_t byteCount) {
  if (gStoreTestHooks.FreeHook != nullptr) gStoreTestHooks.FreeHook(byteCount);
  free(bytes);
}

void CountPendingFrees(int change) {
  std::lock_guard<std::mutex> hold(gPendingLock);
  gPendingFrees += change;
  if (gPendingFrees == 0) gPendingDone.notify_all();
}

void* RunPendingFree(void* opaque) {
  PendingFree* pending = static_cast<PendingFree*>(opaque);
  FreeBytes(pending->Bytes, pending->ByteCount);
  free(pending);
  CountPendingFrees(-1);
  return nullptr;
}

}  // namespace

void FreeSampleBytes(uint8_t* bytes, int64_t byteCount) {
  PendingFree* pending = nullptr;
  if (byteCount >= gStoreConfig.BackgroundFreeBytes)
    pending = static_cast<PendingFree*>(malloc(sizeof(PendingFree)));
  if (pending != nullptr) {
    *pending = {bytes, byteCount};
    CountPendingFrees(1);
    if (StartDetachedThread(RunPendingFree, pending, kFreeThreadStackBytes)) return;
    // Without a thread the block is freed here, as a small one is.
    CountPendingFrees(-1);
    free(pending);
  }
  FreeBytes(bytes, byteCount);
}

void WaitForSampleBlockFrees(void) {
  std::unique_lock<std::mutex> hold(gPendingLock);
  gPendingDone.wait(hold, [] { return gPendingFrees == 0; });
}
