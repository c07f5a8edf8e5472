// What tests may change of the store and read back from it: its tuning (limits, thread count,
// segment lengths, memory bound, chunk hook, and the counts a decode leaves). Linked by tests
// only, through tamsurel_store_testing.
#pragma once

#include "spectrum/store/internal/store_tuning.h"

// The tuning the next load works to, to read or to change field by field.
StoreTuning* GetStoreTuning(void);
// Puts back a whole tuning, such as one saved before a test changed it.
void SetStoreTuning(const StoreTuning* tuning);
