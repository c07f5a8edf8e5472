// The finder's work shared out over threads: every thread takes the next index in turn.
#include <sched.h>

#include <thread>

#include "tools/loop/internal/loop_finder.h"

// Shares numbered jobs between the caller and helper threads through one atomic counter, and holds
// the one lock under which FFTW plans are made and destroyed.
int CountFindThreads(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

void RunFindJobs(int64_t count, int threads, const std::function<void(int64_t)>& job,
                 std::atomic<int64_t>* done) {
  std::atomic<int64_t> next{0};
  auto take = [&]() {
    // Each index goes to one thread; a draw at or past count ends that thread's loop.
    for (int64_t i = next++; i < count; i = next++) {
      job(i);
      if (done != nullptr) ++*done;
    }
  };
  std::vector<std::thread> helpers;
  // The caller works too: 4 threads and 3 jobs start 2 helpers.
  for (int i = 1; i < threads && i < count; i++) helpers.emplace_back(take);
  take();
  // The helpers use next and job by reference, so they must end before this returns.
  for (std::thread& helper : helpers) helper.join();
}

std::mutex& GetPlanLock(void) {
  static std::mutex planLock;
  return planLock;
}
