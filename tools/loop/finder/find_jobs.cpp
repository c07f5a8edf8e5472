// The finder's threads: how many the process may run, and its jobs shared out over them with
// each finished one counted.
#include <sched.h>

#include <thread>

#include "base/work_pool.h"
#include "tools/loop/finder/loop_finder.h"

int CountFindThreads(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

// Under a memory limit a job may run out of memory: its failure reaches the caller rather than
// ending the process.
void RunFindJobs(int64_t count, int threads, const std::function<void(int64_t)>& job,
                 std::atomic<int64_t>* done) {
  RunWorkPool(count, threads, [&](int64_t i) {
    job(i);
    if (done != nullptr) ++*done;
  });
}

std::mutex& GetPlanLock(void) {
  static std::mutex planLock;
  return planLock;
}
