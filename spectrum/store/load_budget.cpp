// How much one load may hold: the memory the process can still take, read once as the load
// starts, shared among the copies of the decoded samples that the load ends up keeping.
#include <sys/resource.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/store_tuning.h"

namespace {

// Left to the rest of the program and the desktop, so a load that fits does not push the
// machine into swapping.
constexpr int64_t kMemoryHeadroom = int64_t(256) << 20;

int64_t gLoadByteBudget = 0;
char gLoadRefusal[128];  // empty until the current load is refused

// The value of the first line of `path` that starts with `key`, in kB, or -1.
int64_t ReadKilobytesField(const char* path, const char* key) {
  FILE* file = fopen(path, "re");
  if (file == nullptr) return -1;
  char line[256];
  int64_t value = -1;
  size_t keyLength = strlen(key);
  while (value < 0 && fgets(line, sizeof line, file) != nullptr)
    if (strncmp(line, key, keyLength) == 0 && sscanf(line + keyLength, "%" SCNd64, &value) != 1) value = -1;
  fclose(file);
  return value;
}

// What a resource limit leaves beyond `usedKilobytes`, or INT64_MAX when it is not set.
int64_t LeftUnderLimit(int resource, int64_t usedKilobytes) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > uint64_t(INT64_MAX))
    return INT64_MAX;
  int64_t used = usedKilobytes > 0 ? usedKilobytes * 1024 : 0;
  return int64_t(limit.rlim_cur) > used ? int64_t(limit.rlim_cur) - used : 0;
}

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }

// "512.0 MiB" below a gibibyte, else "7.1 GiB".
void FormatBytes(int64_t bytes, char* text, size_t size) {
  if (bytes < (int64_t(1) << 30)) snprintf(text, size, "%.1f MiB", double(bytes) / double(1 << 20));
  else snprintf(text, size, "%.1f GiB", double(bytes) / double(int64_t(1) << 30));
}

}  // namespace

int64_t ReadLoadMemoryBound(void) {
  int64_t bound = INT64_MAX;
  int64_t available = ReadKilobytesField("/proc/meminfo", "MemAvailable:");
  if (available >= 0) bound = available * 1024 > kMemoryHeadroom ? available * 1024 - kMemoryHeadroom : 0;
  bound = Smaller(bound, LeftUnderLimit(RLIMIT_AS, ReadKilobytesField("/proc/self/status", "VmSize:")));
  return Smaller(bound, LeftUnderLimit(RLIMIT_DATA, ReadKilobytesField("/proc/self/status", "VmData:")));
}

void BeginLoadBudget(void) {
  int64_t bound = gStoreTuning.MemoryBound();
  gLoadByteBudget = Smaller(gStoreTuning.ByteLimit, bound > 0 ? bound : 0);
  gLoadRefusal[0] = '\0';
}

int64_t GetLoadByteBudget(void) { return gLoadByteBudget; }

int CheckPromisedFrames(int64_t frames, int64_t blockBytes) {
  if (frames <= 0 || blockBytes <= 0 || frames <= gLoadByteBudget / blockBytes) return 0;
  ReportLoadOverBudget(frames > INT64_MAX / blockBytes ? INT64_MAX : frames * blockBytes, false);
  return -1;
}

void ReportLoadOverBudget(int64_t pcmBytes, int growing) {
  NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  if (gLoadRefusal[0] != '\0') return;
  char neededText[32], availableText[32];
  FormatBytes(pcmBytes, neededText, sizeof neededText);
  FormatBytes(gLoadByteBudget, availableText, sizeof availableText);
  snprintf(gLoadRefusal, sizeof gLoadRefusal, "its samples need %s%s of memory, and %s is available",
           growing ? "more than " : "", neededText, availableText);
}

const char* GetLoadBudgetRefusal(void) { return gLoadRefusal; }
