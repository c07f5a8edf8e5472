// import heard in the player: the loop file that import writes from a WAVE file's sample loop
// makes the player (on the scripted backend, with an index-coded sound) wrap between the
// tagged frames, also those between whole milliseconds, as import says it does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

struct ImportCase {
  const char* Name;
  int64_t Frames;
  int64_t TaggedStart;
  int64_t TaggedEnd;  // the first frame after the loop; the smpl chunk holds the one before
  int64_t HeardStart;
  int64_t HeardEnd;
  const char* Said;  // what import prints of the two points
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.Name; }

// At 44.1 kHz frame 44232 lies in 1002 ms (1002.99) and 44233 in 1003; the loop end 61784 reaches
// 1401 ms exactly, 61800 first reaches 1402; 61790 frames last 1401.13 ms.
const ImportCase kImportCases[] = {
    {"end_on_a_whole_millisecond", 3 * 44100, 44232, 61784, 44232, 61784,
     "loop start: frame 44232 -> 1002 ms (0:01.002) and the frames pair, exact\n"
     "loop end: frame 61784 -> 1401 ms (0:01.401) and the frames pair, exact\n"},
    {"between_milliseconds", 3 * 44100, 44233, 61800, 44233, 61800,
     "loop start: frame 44233 -> 1003 ms (0:01.003) and the frames pair, exact\n"
     "loop end: frame 61800 -> 1402 ms (0:01.402) and the frames pair, exact\n"},
    {"end_of_the_data", 61790, 44232, 61790, 44232, 61790,
     "loop start: frame 44232 -> 1002 ms (0:01.002) and the frames pair, exact\n"
     "loop end: frame 61790 -> 1402 ms (0:01.402) and the frames pair, exact\n"},
    // 61788 frames reach 1401.09 ms: the end, 1402 ms, lies past the sound's 1401, and frames
    // 61784 to 61787 already lie in 1401 ms, where one end-of-pass check of this short loop
    // finds the play position.
    {"end_in_the_last_partial_millisecond", 61790, 61000, 61788, 61000, 61788,
     "loop start: frame 61000 -> 1383 ms (0:01.383) and the frames pair, exact\n"
     "loop end: frame 61788 -> 1402 ms (0:01.402) and the frames pair, exact\n"},
};

class ImportPlayerTest : public PlayerScenarioTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportPlayerTest, PlayerWrapsWhereImportSays) {
  const ImportCase& c = GetParam();
  std::vector<uint8_t> smpl =
      MakeSmplBody({{static_cast<uint32_t>(c.TaggedStart), static_cast<uint32_t>(c.TaggedEnd - 1)}});
  ASSERT_TRUE(WriteFileBytes(
      "tagged.wav",
      MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false)),
                            MakeChunk("data", MakeIndexCodedPcm16(c.Frames)), MakeChunk("smpl", smpl)})));
  ToolRun run = RunLoopToolBinary("import tagged.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, std::string("from WAVE smpl loop 1\n") + c.Said);

  std::vector<HeardRun> runs = PlayDroppedFile("tagged.wav", 160);
  ASSERT_GE(runs.size(), 4u);
  ExpectWrapsBetween(runs, c.HeardStart, c.HeardEnd);
}

// A loop that starts in the sound's last, partial millisecond has no loop file that the player
// plays to the frame: its start, 510 ms, is the whole length, which the player takes as 0.
// import says what the file it wrote plays, and the player plays just that (from frame 1 on
// to the ear, as the index code's frame 0 is silence).
TEST_F(PlayerScenarioTest, ImportSaysWhatPlaysWhereThePlayerCannotLoopTheTaggedFrames) {
  std::vector<uint8_t> smpl = MakeSmplBody({{22491u, 22491u}});
  ASSERT_TRUE(WriteFileBytes(
      "tagged.wav",
      MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false)),
                            MakeChunk("data", MakeIndexCodedPcm16(22492)), MakeChunk("smpl", smpl)})));
  ToolRun run = RunLoopToolBinary("import tagged.wav");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err,
            "tamsurel-loop: \"spectrum loop time.csv\" is written, but the player plays frames 0 to 22492 "
            "(0:00.000 to 0:00.510) from it, not frames 22491 to 22492 (0:00.510 to 0:00.510)\n");

  std::vector<HeardRun> runs = PlayDroppedFile("tagged.wav", 160);
  ASSERT_GE(runs.size(), 3u);
  ExpectWrapsBetween(runs, 1, 22492);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportPlayerTest, ::testing::ValuesIn(kImportCases),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return info.param.Name; });

}  // namespace
