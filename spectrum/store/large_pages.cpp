// Asking for large pages under a store's memory before the decoders write it: hundreds of
// megabytes touched from many threads at once otherwise spend their time faulting in pages.
#include <sys/mman.h>

#include <cstdint>

#include "spectrum/store/store_decoder.h"

void AdviseLargePages(void* bytes, int64_t size) {
  const uintptr_t page = uintptr_t(2) << 20;
  uintptr_t first = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + uintptr_t(size)) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
