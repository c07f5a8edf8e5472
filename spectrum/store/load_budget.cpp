// How much one load may hold and on how many threads it decodes: the memory the process can
// still take, read once as the load starts, less what the load needs beside its samples.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory_room.h"
#include "base/message_text.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/store_config.h"
#include "spectrum/store/internal/store_test_hooks.h"
#include "spectrum/store/sample_store.h"

// A load beside its samples: a decoder instance with its buffers, FFmpeg's probing of the
// file, and the load thread's malloc arena growing. A further decoding thread: a decoder
// instance with its lead-in buffers, measured on 60-minute files at 0.3 to 2.6 MiB resident
// whatever the format.
const LoadCosts kLoadCosts = {static_cast<int64_t>(64) << 20, static_cast<int64_t>(16) << 20,
                              static_cast<int64_t>(4) << 20};

namespace {

MemoryRoom gLoadBound = {};
int64_t gLoadByteBudget = 0;
char gLoadRefusal[160];  // empty until the current load is refused

int64_t Less(int64_t room, int64_t cost) { return room > cost ? room - cost : 0; }

// Keeps the first reason of a load's failure for want of memory, its two figures worded by `format`.
void NoteMemoryFigures(const char* format, int64_t needed, int64_t had) {
  NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  if (gLoadRefusal[0] != '\0') return;
  snprintf(gLoadRefusal, sizeof gLoadRefusal, format, FormatMemorySize(needed).c_str(),
           FormatMemorySize(had).c_str());
}

}  // namespace

void BeginLoadBudget(void) {
  gLoadBound = gStoreTestHooks.MemoryBound();
  int64_t room = std::min(Less(gLoadBound.AddressSpace, kLoadCosts.AddressSpace),
                          Less(gLoadBound.Resident, kLoadCosts.Resident));
  gLoadByteBudget = std::min(gStoreConfig.ByteLimit, room);
  gLoadRefusal[0] = '\0';
}

int64_t GetLoadByteBudget(void) { return gLoadByteBudget; }

int CountLoadThreads(int64_t sampleBytes) {
  int most = std::clamp(gStoreConfig.DecoderThreads, 1, static_cast<int>(STORE_MAX_THREADS));
  int64_t byAddress =
      Less(Less(gLoadBound.AddressSpace, kLoadCosts.AddressSpace), sampleBytes) / GetThreadAddressSpace();
  int64_t byResident =
      Less(Less(gLoadBound.Resident, kLoadCosts.Resident), sampleBytes) / kLoadCosts.ThreadResident;
  return static_cast<int>(std::min<int64_t>(most, 1 + std::min(byAddress, byResident)));
}

int CheckPromisedFrames(int64_t frames, int64_t blockBytes) {
  if (frames <= 0 || blockBytes <= 0 || frames <= gLoadByteBudget / blockBytes) return 0;
  ReportLoadOverBudget(frames > INT64_MAX / blockBytes ? INT64_MAX : frames * blockBytes, false);
  return -1;
}

void ReportLoadOverBudget(int64_t pcmBytes, int growing) {
  NoteMemoryFigures(growing ? "its samples need more than %s of memory, and %s is available"
                            : "its samples need %s of memory, and %s is available",
                    pcmBytes, gLoadByteBudget);
}

void ReportLoadAllocationFailure(int64_t pcmBytes, int64_t heldBytes) {
  NoteMemoryFigures("its samples need %s of memory, and the system gave no more than %s", pcmBytes,
                    heldBytes);
}

const char* DescribeLoadMemoryFailure(void) {
  if (gLoadRefusal[0] == '\0') {
    snprintf(gLoadRefusal, sizeof gLoadRefusal, "out of memory for its samples, with %s available to them",
             FormatMemorySize(gLoadByteBudget).c_str());
  }
  return gLoadRefusal;
}
