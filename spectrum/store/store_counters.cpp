// The store's counters, none counted yet.
#include "spectrum/store/internal/store_counters.h"

StoreCounters gStoreCounters = {0, 0, 0, 0};
