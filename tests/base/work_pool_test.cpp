// Work shared out over threads: every index done once whatever the thread count, a job's
// failure reaching the caller, and threads that cannot start (under an address-space limit)
// leaving their share to the others rather than ending the process; and the cores counted as
// the process's CPU mask allows them.
#include "base/work_pool.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/thread_start.h"
#include "tests/support/resource_limit.h"

namespace {

// Runs `count` indices on `threads` threads: how many times each was done.
std::vector<int> CountRuns(int64_t count, int threads) {
  std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
  RunWorkPool(count, threads, [&](int64_t i) { runs[static_cast<size_t>(i)]++; });
  std::vector<int> counts;
  for (const std::atomic<int>& run : runs) counts.push_back(run.load());
  return counts;
}

TEST(WorkPool, EveryIndexIsDoneOnceOnAnyNumberOfThreads) {
  struct Case {
    int64_t Count;
    int Threads;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {7, 1}, {3, 16}, {5000, 4}, {5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Count) + " on " + std::to_string(c.Threads) + " threads");
    EXPECT_EQ(CountRuns(c.Count, c.Threads), std::vector<int>(static_cast<size_t>(c.Count), 1));
  }
}

TEST(WorkPool, AJobsFailureReachesTheCallerOnceEveryThreadHasEnded) {
  std::atomic<int> running{0};
  EXPECT_THROW(RunWorkPool(1000, 4,
                           [&](int64_t i) {
                             running++;
                             if (i == 10) throw std::runtime_error("short");
                             std::this_thread::sleep_for(std::chrono::microseconds(100));
                             running--;
                           }),
               std::runtime_error);
  // Only the failed job is left counted: no other was still running when the failure came back.
  EXPECT_EQ(running.load(), 1);
}

// Under an address-space limit a little beyond what is in use, starts threads that wait until
// one cannot start, then shares work over more threads than start: 0 when no start threw, some
// start failed and every index was done once.
int ShareUnderAddressLimit(void) {
  if (!LimitBeyondUse(RLIMIT_AS, "VmSize:", static_cast<int64_t>(16) << 20)) return 2;
  std::atomic<bool> release{false};
  std::vector<std::thread> waiting;
  waiting.reserve(64);
  bool refused = false;
  while (!refused && waiting.size() < 64) {
    std::thread thread = StartThread([&release] {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    refused = !thread.joinable();
    if (!refused) waiting.push_back(std::move(thread));
  }
  std::vector<int> counts = CountRuns(200, 64);
  release = true;
  for (std::thread& thread : waiting) thread.join();
  if (!refused) return 3;
  return counts == std::vector<int>(200, 1) ? 0 : 4;
}

TEST(WorkPool, ThreadsThatCannotStartLeaveTheirShareToTheOthers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  EXPECT_EXIT(_exit(ShareUnderAddressLimit()), testing::ExitedWithCode(0), "");
}

// Pinned to one core of those it may run on, the process counts one, however many the machine
// has.
int CountCoresPinnedToOne(void) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 2;
  int core = 0;
  while (!CPU_ISSET(core, &allowed)) core++;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return 3;
  return CountUsableCores() == 1 ? 0 : 1;
}

TEST(WorkPool, CoresAreThoseTheProcessMayRunOn) {
  EXPECT_GE(CountUsableCores(), 1);
  EXPECT_EXIT(_exit(CountCoresPinnedToOne()), testing::ExitedWithCode(0), "");
}

}  // namespace
