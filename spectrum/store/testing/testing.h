// What tests may change of the store and read back from it: its configuration (limits and
// thread count), its test hooks (memory bound, chunk and free calls, segment lengths) and the
// counts a decode leaves; and what its load budget counts beside the samples (kLoadCosts), by
// which a test states a room. Linked by tests only, through tamsurel_store_testing.
#pragma once

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/store_config.h"
#include "spectrum/store/internal/store_counters.h"
#include "spectrum/store/internal/store_test_hooks.h"

// What the next load works to and calls, each to read or to change field by field, or to put
// back whole as a test saved it.
StoreConfig* GetStoreConfig(void);
StoreTestHooks* GetStoreTestHooks(void);
// What the latest decode counted; a test may clear it before a load.
StoreCounters* GetStoreCounters(void);
