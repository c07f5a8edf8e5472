// How much one load may hold and on how many threads it decodes: the most bytes its store may
// take, the threads the room beside them holds, and the refusal of a load that needs more.
#pragma once

#include <cstdint>

// What the budget counts beside the samples: a load's own address space and resident memory
// on any thread count, and the resident memory of each further decoding thread, whose address
// space is base's GetThreadAddressSpace.
struct LoadCosts {
  int64_t AddressSpace;
  int64_t Resident;
  int64_t ThreadResident;
};
extern const LoadCosts kLoadCosts;

// Starts a load, reading the test hooks' MemoryBound (base's memory room unless a test points
// it elsewhere): its store may hold the configuration's byte limit, or what the bound leaves
// beside the load's own needs if that is less. The decoded samples are held once, in the
// store's block, which the playable sound shares.
void BeginLoadBudget(void);
// The most bytes the current load's store may hold.
int64_t GetLoadByteBudget(void);
// Threads a decode of `sampleBytes` may run on: the configuration's DecoderThreads, or as many
// as the bound leaves room for beside the samples (each further thread with its stack and
// malloc arena), and never fewer than one: a load that fits one thread is not refused for
// wanting more.
int CountLoadThreads(int64_t sampleBytes);
// 0 when `frames` of `blockBytes` each fit the current load (or the count is unknown, <= 0);
// else -1, reported as for ReportLoadOverBudget.
int CheckPromisedFrames(int64_t frames, int64_t blockBytes);
// Notes that a store of `pcmBytes` (`growing`: more than that) does not fit the load, which
// fails for want of memory; the first such note of a load keeps what it needs and what it may
// have, as DescribeLoadMemoryFailure words it.
void ReportLoadOverBudget(int64_t pcmBytes, int growing);
// The same where the budget allowed `pcmBytes` but the system gave no more than `heldBytes`.
void ReportLoadAllocationFailure(int64_t pcmBytes, int64_t heldBytes);
// Why the current load failed for want of memory, with its figures: "its samples need ... of
// memory, and ... is available", or where no note was made, what was available to them.
const char* DescribeLoadMemoryFailure(void);
