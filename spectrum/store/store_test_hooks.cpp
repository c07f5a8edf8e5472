// The store's test hooks as the program starts with them: the system's memory room, no calls.
#include "spectrum/store/internal/store_test_hooks.h"

StoreTestHooks gStoreTestHooks = {ReadMemoryRoom, nullptr, nullptr, 0, 0};
