// The store's configuration: the limits and thread count its decoders work to, as the program
// runs with them. Tests change them through spectrum/store/testing/testing.h.
#pragma once

#include <cstdint>

enum { STORE_MAX_THREADS = 32 };

struct StoreConfig {
  // Largest store any decoder builds, however much memory there is; a stream that decodes to
  // more counts as out of memory, so a small file that expands without end cannot exhaust the
  // machine.
  int64_t ByteLimit;
  // Threads a decoder may split one long stream over (1: one pass on the calling thread), at
  // most STORE_MAX_THREADS.
  int DecoderThreads;
  // A sample block of this many bytes or more is freed on a thread of its own.
  int64_t BackgroundFreeBytes;
};

extern StoreConfig gStoreConfig;
