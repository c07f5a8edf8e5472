// The section the tool says the player plays, heard in the player (on the scripted backend, an
// index-coded sound): a negative loop start loops only with an end after 0, and otherwise every
// pass restarts; a frames pair that reaches past the data is ignored for the six values, while
// one that ends at the data's end holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/loop/played_section.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/loop/loop_tool_fixture.h"

namespace {

class PlayedSectionTest : public PlayerScenarioTest {};

struct PlayedCase {
  const char* Name;
  const char* LoopFile;
  bool Looped;  // false: every pass restarts from StartFrame
  bool FramesPair;
  int64_t StartFrame;
  int64_t EndFrame;
  const char* Shown;  // show's lines on the loop file and the player
};

// Three seconds at 6 kHz: 6 frames a millisecond, 100 a pass.
const int64_t kFrames = 3 * TEST_SOUND_RATE;

const PlayedCase kPlayedCases[] = {
    // A start before 0 lands on frame 0; the end alone says whether the section loops.
    {"negative start, end at 0", "0 0 -500\n0 0 0\n", false, false, 0, kFrames,
     "loop file: 0 0 -500 / 0 0 0\n"
     "player: -0:00.500 to 0:00.000, no loop: it restarts from frame 0 at every displayed frame\n"},
    {"negative start, negative end after it", "0 0 -500\n0 0 -100\n", false, false, 0, kFrames,
     "loop file: 0 0 -500 / 0 0 -100\n"
     "player: -0:00.500 to -0:00.100, no loop: it restarts from frame 0 at every displayed frame\n"},
    {"negative start, end after 0", "0 0 -500\n0 0 250\n", true, false, 0, 1500,
     "loop file: 0 0 -500 / 0 0 250\n"
     "player: -0:00.500 to 0:00.250, frames 0 to 1500 (0:00.000 to 0:00.250)\n"},
    // The six values run to the end of the data (0:09.000 clamped to 0:03.000), and a pair
    // inside their milliseconds holds only as far as the data's last frame.
    {"pair ending a frame past the data", "0 1 3\n0 9 0\nframes 6019 18001\n", true, false, 6018, kFrames,
     "loop file: 0 1 3 / 0 9 0, frames 6019 18001 ignored: they lie outside those milliseconds or the sound\n"
     "player: 0:01.003 to 0:03.000, frames 6018 to 18000 (0:01.003 to 0:03.000)\n"},
    {"pair wholly past the data", "0 1 3\n0 9 0\nframes 18000 18006\n", true, false, 6018, kFrames,
     "loop file: 0 1 3 / 0 9 0, frames 18000 18006 ignored: they lie outside those milliseconds or the "
     "sound\n"
     "player: 0:01.003 to 0:03.000, frames 6018 to 18000 (0:01.003 to 0:03.000)\n"},
    {"pair ending at the data's end", "0 1 3\n0 9 0\nframes 6019 18000\n", true, true, 6019, kFrames,
     "loop file: 0 1 3 / 0 9 0, frames 6019 18000\n"
     "player: 0:01.003 to 0:03.000, frames 6019 to 18000 (0:01.003 to 0:03.000)\n"},
};

TEST_F(PlayedSectionTest, TheToolSaysWhatThePlayerPlays) {
  for (const PlayedCase& c : kPlayedCases) {
    SCOPED_TRACE(c.Name);
    ResetScript();
    // Frame k codes k + 1, so that frame 0 is not heard as silence.
    std::string path = WriteIndexCodedWave("coded.wav", kFrames, 1, TEST_SOUND_RATE);
    WriteLoopSectionFile(c.LoopFile);
    PlayedSection played;
    ReadPlayedSection(TEST_SOUND_RATE, kFrames, &played);
    EXPECT_EQ(IsSectionLooped(&played), c.Looped);
    EXPECT_EQ(played.FramesPair, c.FramesPair);
    EXPECT_EQ(played.StartFrame, c.StartFrame);
    EXPECT_EQ(played.EndFrame, c.EndFrame);
    ToolRun show = RunLoopToolBinary("show coded.wav");
    EXPECT_NE(show.Out.find(c.Shown), std::string::npos) << show.Out;
    ToolRun seam = RunLoopToolBinary("seam coded.wav");
    EXPECT_EQ(seam.Status, c.Looped ? 0 : 1) << seam.Err;
    // Every end here that loops nothing is after its start, so the reason is the end before 0.
    if (!c.Looped) {
      EXPECT_EQ(seam.Err, "tamsurel-loop: the loop file gives no loop for coded.wav (end not after 0)\n");
    }
    std::vector<HeardRun> runs = PlayDroppedFile(path.c_str(), 300);
    ASSERT_GE(runs.size(), 3u);
    if (c.Looped) {
      ExpectWrapsBetween(runs, c.StartFrame + 1, c.EndFrame + 1);
      continue;
    }
    for (size_t i = 0; i + 1 < runs.size(); i++) {
      EXPECT_EQ(runs[i].FirstSource, c.StartFrame + 1) << "run " << i;
      EXPECT_EQ(runs[i].Length, TEST_FRAMES_PER_PASS) << "run " << i;
    }
  }
}

}  // namespace
