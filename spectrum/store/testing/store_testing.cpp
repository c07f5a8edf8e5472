// The store's configuration, test hooks and counters handed to tests.
#include "spectrum/store/testing/testing.h"

StoreConfig* GetStoreConfig(void) { return &gStoreConfig; }

StoreTestHooks* GetStoreTestHooks(void) { return &gStoreTestHooks; }

StoreCounters* GetStoreCounters(void) { return &gStoreCounters; }
