// How much one load may hold and on how many threads it decodes: the memory the process can
// still take, read once as the load starts, less what the load needs beside its samples.
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/store_tuning.h"

namespace {

// What a load holds beside its samples on any thread count: a decoder instance with its
// buffers, FFmpeg's probing of the file, and the load thread's malloc arena growing.
constexpr int64_t kLoadAddressSpace = static_cast<int64_t>(64) << 20;
constexpr int64_t kLoadResident = static_cast<int64_t>(16) << 20;
// What each further decoding thread takes beside its stack: the malloc arena it is given (64
// MiB of address space reserved, little of it touched) and a decoder instance with its
// lead-in buffers. Measured on 60-minute files: 66 to 72 MiB of address space and 0.3 to 2.6
// MiB resident per thread, whatever the format.
constexpr int64_t kThreadAddressSpace = static_cast<int64_t>(72) << 20;
constexpr int64_t kThreadResident = static_cast<int64_t>(4) << 20;

LoadMemoryBound gLoadBound = {};
int64_t gLoadByteBudget = 0;
char gLoadRefusal[160];  // empty until the current load is refused

int64_t Less(int64_t room, int64_t cost) { return room > cost ? room - cost : 0; }

// A further thread's address space: its stack, as the threads are made with the default one.
int64_t ThreadAddressSpace(void) {
  size_t stack = static_cast<size_t>(8) << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  return static_cast<int64_t>(stack) + kThreadAddressSpace;
}

// "512.0 MiB" below a gibibyte, else "7.1 GiB".
void FormatBytes(int64_t bytes, char* text, size_t size) {
  if (bytes < (static_cast<int64_t>(1) << 30))
    snprintf(text, size, "%.1f MiB", static_cast<double>(bytes) / static_cast<double>(1 << 20));
  else
    snprintf(text, size, "%.1f GiB",
             static_cast<double>(bytes) / static_cast<double>(static_cast<int64_t>(1) << 30));
}

// Keeps the first reason of a load's failure for want of memory, its two figures worded by `format`.
void NoteMemoryFigures(const char* format, int64_t needed, int64_t had) {
  NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  if (gLoadRefusal[0] != '\0') return;
  char neededText[32], hadText[32];
  FormatBytes(needed, neededText, sizeof neededText);
  FormatBytes(had, hadText, sizeof hadText);
  snprintf(gLoadRefusal, sizeof gLoadRefusal, format, neededText, hadText);
}

}  // namespace

void BeginLoadBudget(void) {
  gLoadBound = gStoreTuning.MemoryBound();
  int64_t room =
      std::min(Less(gLoadBound.AddressSpace, kLoadAddressSpace), Less(gLoadBound.Resident, kLoadResident));
  gLoadByteBudget = std::min(gStoreTuning.ByteLimit, room);
  gLoadRefusal[0] = '\0';
}

int64_t GetLoadByteBudget(void) { return gLoadByteBudget; }

int CountLoadThreads(int64_t sampleBytes) {
  int most = std::clamp(gStoreTuning.DecoderThreads, 1, static_cast<int>(STORE_MAX_THREADS));
  int64_t byAddress =
      Less(Less(gLoadBound.AddressSpace, kLoadAddressSpace), sampleBytes) / ThreadAddressSpace();
  int64_t byResident = Less(Less(gLoadBound.Resident, kLoadResident), sampleBytes) / kThreadResident;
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
    char availableText[32];
    FormatBytes(gLoadByteBudget, availableText, sizeof availableText);
    snprintf(gLoadRefusal, sizeof gLoadRefusal, "out of memory for its samples, with %s available to them",
             availableText);
  }
  return gLoadRefusal;
}
