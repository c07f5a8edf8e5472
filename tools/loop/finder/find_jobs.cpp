// The finder's work shared out over threads: every thread takes the next index in turn.
#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "tools/loop/finder/loop_finder.h"

int CountFindThreads(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

// Under a memory limit a thread may not start (no room for its stack) and a job may run out of
// memory: the threads that did start share the work, and the first failure of a job stops the
// taking and reaches the caller once every thread has ended, rather than ending the process.
void RunFindJobs(int64_t count, int threads, const std::function<void(int64_t)>& job,
                 std::atomic<int64_t>* done) {
  std::atomic<int64_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto take = [&]() {
    try {
      for (int64_t i = next++; i < count; i = next++) {
        job(i);
        if (done != nullptr) ++*done;
      }
    } catch (...) {
      next = count;
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(static_cast<size_t>(std::max(threads - 1, 0)));
    for (int i = 1; i < threads && i < count; i++) helpers.emplace_back(take);
  } catch (const std::exception&) {
    // std::system_error or std::bad_alloc: fewer threads it is.
  }
  take();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

std::mutex& GetPlanLock(void) {
  static std::mutex planLock;
  return planLock;
}
