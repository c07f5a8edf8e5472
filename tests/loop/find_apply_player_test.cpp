// find --apply heard in the player: the loop file it writes for a song makes the player (on the
// scripted backend, with an index-coded sound of the same length and rate) wrap at the frames
// find says, the repetition's period to the frame, and the loop file it replaces is kept as
// the backup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

class FindApplyPlayerTest : public PlayerScenarioTest {};

TEST_F(FindApplyPlayerTest, PlayerWrapsWhereTheAppliedCandidateSays) {
  const SongLayout layout = {44100, 2, 30000, 60013, 5000};
  ASSERT_TRUE(WriteSong("song.wav", layout, 12));
  const int64_t frames = layout.IntroFrames + 2 * layout.StretchFrames + layout.OutroFrames;
  WriteLoopSectionFile("0 0 0\n0 0 100\n");
  ToolRun run = RunLoopToolBinary("find --min-length 1 --apply 1 song.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  long long start = -1, end = -1;
  size_t said = run.Out.find(
      "candidate 1 written to \"spectrum loop time.csv\" (the old one kept as "
      "\"spectrum loop time.csv.bak\"): the player loops frames ");
  ASSERT_NE(said, std::string::npos) << run.Out;
  ASSERT_EQ(sscanf(run.Out.c_str() + run.Out.find("loops frames ", said), "loops frames %lld to %lld", &start,
                   &end),
            2)
      << run.Out;
  EXPECT_EQ(end - start, layout.StretchFrames) << run.Out;
  std::vector<uint8_t> backup = ReadFileBytes("spectrum loop time.csv.bak");
  EXPECT_EQ(std::string(backup.begin(), backup.end()), "0 0 0\n0 0 100\n");

  ASSERT_TRUE(WriteFileBytes("coded.wav", MakeWaveBytes(1, 2, 44100, 16, MakeIndexCodedPcm16(frames))));
  std::vector<HeardRun> runs = PlayDroppedFile("coded.wav", 240);
  ASSERT_GE(runs.size(), 3u);
  ExpectWrapsBetween(runs, start, end);
}

}  // namespace
