// How much one load may hold: the most bytes its store may take, and the refusal of a load
// that needs more.
#pragma once

#include <cstdint>

// Bytes this process can still take: MemAvailable less 256 MiB, and what RLIMIT_AS and
// RLIMIT_DATA leave beyond what is in use; INT64_MAX when nothing bounds it.
int64_t ReadLoadMemoryBound(void);
// Starts a load: its store may hold the tuning's byte limit, or the memory bound if that is less.
// The decoded samples are held once, in the store's block, which the playable sound shares.
void BeginLoadBudget(void);
// The most bytes the current load's store may hold.
int64_t GetLoadByteBudget(void);
// 0 when `frames` of `blockBytes` each fit the current load (or the count is unknown, <= 0);
// else -1, reported as for ReportLoadOverBudget.
int CheckPromisedFrames(int64_t frames, int64_t blockBytes);
// Notes that a store of `pcmBytes` (`growing`: more than that) does not fit the load, which
// fails for want of memory; the first such note of a load keeps what it needs and what it may
// have, as GetLoadBudgetRefusal words it.
void ReportLoadOverBudget(int64_t pcmBytes, int growing);
// "its samples need ... of memory, and ... is available" for a refused load, else empty.
const char* GetLoadBudgetRefusal(void);
