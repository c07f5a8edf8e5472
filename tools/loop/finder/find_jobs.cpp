// The finder's jobs shared out over its threads, each finished one counted, and the lock its
// FFTW plans are made under.
#include "base/work_pool.h"
#include "tools/loop/finder/loop_finder.h"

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
