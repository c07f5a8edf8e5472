// How far a watched load has come and whether it should stop, shared between the decoding
// threads and the thread that waits for them.
#include "spectrum/store/internal/load_progress.h"
#include "spectrum/store/internal/store_source.h"
#include "spectrum/store/internal/store_test_hooks.h"

void BeginStoreProgress(const StoreSource* source, int64_t totalUnits) {
  if (source->Watch == nullptr) return;
  source->Watch->DoneUnits.store(0);
  source->Watch->TotalUnits.store(totalUnits > 0 ? totalUnits : 0);
}

int ReportStoreProgress(const StoreSource* source, int64_t units) {
  if (gStoreTestHooks.ChunkHook != nullptr) gStoreTestHooks.ChunkHook();
  if (source->Watch == nullptr) return 0;
  source->Watch->DoneUnits.fetch_add(units, std::memory_order_relaxed);
  return source->Watch->Cancelled.load(std::memory_order_relaxed) ? -1 : 0;
}

bool IsStoreLoadCancelled(const StoreSource* source) {
  return source->Watch != nullptr && source->Watch->Cancelled.load(std::memory_order_relaxed);
}

int GetSampleStoreLoadPercent(const SampleStoreLoadWatch* watch) {
  int64_t total = watch->TotalUnits.load(std::memory_order_relaxed);
  int64_t done = watch->DoneUnits.load(std::memory_order_relaxed);
  if (total <= 0 || done <= 0) return 0;
  // A header's promise may fall short of what the file really holds.
  return done >= total ? 100 : static_cast<int>(done * 100 / total);
}
