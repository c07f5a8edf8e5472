// find short of memory: under every limit on the address space (as `ulimit -v` sets it) a run
// finds the loop, on fewer threads where the room is short, or ends with one line saying what it
// needed; never with a signal. A job that runs short on one of the finder's threads reaches the
// caller as the exception it was, rather than ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "tests/loop/find_fixture.h"
#include "tests/loop/find_json.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

class FindMemoryTest : public LoopDirectoryTest {};

TEST_F(FindMemoryTest, EveryAddressSpaceLimitGivesTheLoopOrOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const SongLayout layout = {44100, 2, 4 * 44100, 8 * 44100, 0};
  ASSERT_TRUE(WriteSong("sound.wav", layout, 5));
  int tightestFound = -1;
  for (int mib = 16; mib <= 1024; mib += 24) {
    SCOPED_TRACE(std::to_string(mib) + " MiB of address space");
    ToolRun run =
        RunLoopToolBinary("find --json sound.wav", "ulimit -v " + std::to_string(mib * 1024) + "; ");
    if (run.Status == 0) {
      nlohmann::json candidates = ParseFindJson(run.Out);
      int64_t start = ReadBestFrame(candidates, "start_frame");
      ASSERT_GE(start, 0) << run.Out;
      EXPECT_EQ(ReadBestFrame(candidates, "end_frame") - start, layout.StretchFrames) << run.Out;
      if (tightestFound < 0) tightestFound = mib;
    } else {
      EXPECT_EQ(run.Status, 1) << run.Err;
      EXPECT_NE(run.Err.find(" of memory, and "), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
    }
  }
  // A thread a core (each with its stack and malloc arena) would want more than this on most
  // machines; the loop is found on the threads that fit.
  EXPECT_GE(tightestFound, 0);
  EXPECT_LE(tightestFound, 400);
}

TEST(FindJobs, AJobThatRunsShortOnAnyThreadReachesTheCaller) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<int64_t> done{0};
    EXPECT_THROW(RunFindJobs(
                     10000, threads,
                     [](int64_t i) {
                       if (i == 50) throw std::bad_alloc();
                       std::this_thread::sleep_for(std::chrono::microseconds(200));
                     },
                     &done),
                 std::bad_alloc);
    // The others stop taking work once one has failed: on one thread, right there.
    if (threads == 1) {
      EXPECT_EQ(done.load(), 50);
    }
    EXPECT_LT(done.load(), 5000);
  }
}

}  // namespace
