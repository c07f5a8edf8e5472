// The store's tuning as the program runs with it.
#include "spectrum/store/internal/store_tuning.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "spectrum/store/internal/load_budget.h"

namespace {

// The cores this process may run on (a CPU mask may leave it fewer than the machine has), up
// to what one stream is ever cut into.
int CountUsableCores(void) {
  cpu_set_t cores;
  long count =
      sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp(count, 1L, static_cast<long>(STORE_MAX_THREADS)));
}

}  // namespace

StoreTuning gStoreTuning = {static_cast<int64_t>(4) << 30,
                            CountUsableCores(),
                            ReadLoadMemoryBound,
                            {"/proc/meminfo", "/proc/self/status", "/proc/self/cgroup", "/sys/fs/cgroup"},
                            nullptr,
                            static_cast<int64_t>(32) << 20,
                            nullptr,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0};
