// The store's tuning handed to tests.
#include "spectrum/store/testing/testing.h"

StoreTuning* GetStoreTuning(void) { return &gStoreTuning; }

void SetStoreTuning(const StoreTuning* tuning) { gStoreTuning = *tuning; }
