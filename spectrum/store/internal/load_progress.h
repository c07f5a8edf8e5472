// How far a load has come, for its watch, and whether it has been called off.
#pragma once

#include <cstdint>

#include "spectrum/store/internal/store_source.h"

// Sets what the whole decode counts as, in the units the decoder will report.
void BeginStoreProgress(const StoreSource* source, int64_t totalUnits);
// Counts `units` more decoded: 0 to go on, -1 once the load has been cancelled.
int ReportStoreProgress(const StoreSource* source, int64_t units);
// True once the load has been cancelled.
bool IsStoreLoadCancelled(const StoreSource* source);
