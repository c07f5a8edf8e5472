// A long stretch of the source read on several threads.
#pragma once

#include <cstdint>

#include "spectrum/store/internal/store_source.h"

// Reads `bytes` of the source from `offset` into `out`: the bytes read up to the first short
// read, or -1 when the load was cancelled.
int64_t ReadFileStretch(const StoreSource* source, int64_t offset, uint8_t* out, int64_t bytes);
