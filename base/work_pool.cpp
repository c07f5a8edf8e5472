// The work pool: helper threads and the calling one take indices from one counter; and the
// cores there are to run them on.
#include "base/work_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/thread_start.h"

int CountUsableCores(void) {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void RunWorkPool(int64_t count, int threads, const std::function<void(int64_t)>& job) {
  std::atomic<int64_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto take = [&]() {
    try {
      for (int64_t i = next++; i < count; i = next++) job(i);
    } catch (...) {
      next = count;
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(static_cast<size_t>(std::max(threads - 1, 0)));
  } catch (const std::bad_alloc&) {
    // No room to keep the helpers: the calling thread does all of it.
    threads = 1;
  }
  for (int i = 1; i < threads && i < count; i++) {
    std::thread helper = StartThread(take);
    if (!helper.joinable()) break;
    helpers.push_back(std::move(helper));
  }
  take();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}
