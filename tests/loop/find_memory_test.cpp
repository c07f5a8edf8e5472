// find short of memory: under every limit on the address space (as `ulimit -v` sets it) a run
// finds the loop, on fewer threads where the room is short, or ends with one line saying what it
// needed; never with a signal. Where the sound fits but finding its loops does not, the finder
// says so with figures that are its own threshold. A job that runs short on one of the finder's
// threads reaches the caller as the exception it was, rather than ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <new>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/loop/find_fixture.h"
#include "tests/loop/find_json.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/captured_output.h"
#include "tools/loop/commands/loop_tool.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

class FindMemoryTest : public LoopDirectoryTest {};

class FindRoomTest : public LoopRoomTest {};

// Runs tamsurel-loop's entry routine in this process on `arguments` with `resident` bytes of
// memory left to make resident (and no bound on the address space), its output caught.
ToolRun RunLoopToolWithRoom(std::vector<std::string> arguments, int64_t resident) {
  gLoopTestRoom = {INT64_MAX, resident};
  std::vector<char*> argv = {const_cast<char*>("tamsurel-loop")};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  CapturedOutput out, err;
  StartCapturingOutput(&out, 1);
  StartCapturingOutput(&err, 2);
  ToolRun run;
  run.Status = RunLoopTool(static_cast<int>(argv.size() - 1), argv.data());
  run.Err = FinishCapturingOutput(&err);
  run.Out = FinishCapturingOutput(&out);
  return run;
}

TEST_F(FindRoomTest, TheFinderRefusesWithItsOwnThreshold) {
  // 20 s of 8 kHz mono, 320 kB of samples: the store takes them with 17 MiB left, and the
  // finder's tables and transforms want more.
  const SongLayout layout = {8000, 1, 4 * 8000, 8 * 8000, 0};
  ASSERT_TRUE(WriteSong("sound.wav", layout, 9));
  const int64_t mib = static_cast<int64_t>(1) << 20;
  ToolRun tight = RunLoopToolWithRoom({"find", "--json", "sound.wav"}, 17 * mib);
  EXPECT_EQ(tight.Status, 1);
  const std::regex refusal(
      "tamsurel-loop: sound\\.wav: finding its loops needs ([0-9]+\\.[0-9]) MiB of memory, and (.*) is "
      "available\n");
  std::smatch said;
  ASSERT_TRUE(std::regex_match(tight.Err, said, refusal)) << tight.Err;
  EXPECT_EQ(said[2], "17.0 MiB");
  double needed = std::stod(said[1]);
  EXPECT_GT(needed, 17.0) << tight.Err;
  // The figure is the threshold, to its rounding: just below it the same words, just above it
  // the loop.
  ToolRun below = RunLoopToolWithRoom({"find", "--json", "sound.wav"}, std::llround((needed - 0.06) * mib));
  EXPECT_EQ(below.Status, 1);
  ASSERT_TRUE(std::regex_match(below.Err, said, refusal)) << below.Err;
  EXPECT_EQ(std::stod(said[1]), needed) << below.Err;
  ToolRun above = RunLoopToolWithRoom({"find", "--json", "sound.wav"}, std::llround((needed + 0.06) * mib));
  ASSERT_EQ(above.Status, 0) << above.Err;
  nlohmann::json candidates = ParseFindJson(above.Out);
  EXPECT_EQ(ReadBestFrame(candidates, "end_frame") - ReadBestFrame(candidates, "start_frame"),
            layout.StretchFrames)
      << above.Out;
}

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
