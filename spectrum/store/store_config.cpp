// The store's configuration as the program runs with it.
#include "spectrum/store/internal/store_config.h"

#include <algorithm>

#include "base/work_pool.h"

// A thread a core, up to what one stream is ever cut into.
StoreConfig gStoreConfig = {static_cast<int64_t>(4) << 30,
                            std::min(CountUsableCores(), static_cast<int>(STORE_MAX_THREADS)),
                            static_cast<int64_t>(32) << 20};
