// The file a load reads, as the loader opened it, and who watches the load.
#pragma once

#include <cstdint>
#include <cstdio>

#include "spectrum/store/sample_store.h"

struct StoreSource {
  FILE* File;
  int64_t FileBytes;
  SampleStoreLoadWatch* Watch;  // null when nobody watches
};
