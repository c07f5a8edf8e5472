// The loop file's frames pair as the tool reads it: show names it and whether it holds, seam
// and export work on its frames, and a stale pair leaves the six values to stand, said on stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/loop/loop_file.h"
#include "spectrum/store/sample_store.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

class LoopFramesPairTest : public LoopDirectoryTest {
 protected:
  void SetUp() override {
    LoopDirectoryTest::SetUp();
    ASSERT_TRUE(WriteFileBytes(
        "noise.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, MakeNoisePcm16(3 * 44100, 9))));
    // The same sound after a conversion to 48 kHz, which the pair written for 44.1 kHz no longer fits.
    ASSERT_TRUE(WriteFileBytes(
        "noise48.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 48000, 16, MakeNoisePcm16(3 * 48000, 9))));
  }
};

// Show, seam and export use a pair that holds; where it does not, each says so on stderr with
// the frames the six values give in its place, and plays those.
TEST_F(LoopFramesPairTest, ShowSeamAndExportUseAPairThatHolds) {
  const std::string stale =
      "no longer fit this sound (they lie outside its six values' milliseconds or the sound), "
      "so its milliseconds stand: ";
  const struct {
    const char* Section;
    const char* File;
    const char* LoopFileLine;
    const char* Frames;
    std::string Warning;  // what export, seam and find --near say on stderr; empty: nothing
  } cases[] = {
      {"0 1 3\n0 1 402\nframes 44233 61800\n", "noise.wav",
       "loop file: 0 1 3 / 0 1 402, frames 44233 61800\n", "frames 44233 to 61800 (0:01.003 to 0:01.401)",
       ""},
      // Six values edited by hand after the pair was written: the pair no longer lies in them.
      {"0 1 3\n0 1 500\nframes 44233 61800\n", "noise.wav",
       "loop file: 0 1 3 / 0 1 500, frames 44233 61800 ignored: they lie outside those milliseconds or the "
       "sound\n",
       "frames 44232 to 66150 (0:01.002 to 0:01.500)",
       "tamsurel-loop: noise.wav: the loop file's frames 44233 61800 " + stale +
           "frames 44232 to 66150 (0:01.002 to 0:01.500)\n"},
      {"0 1 3\n0 1 402\nframes 44233 61800\n", "noise48.wav",
       "loop file: 0 1 3 / 0 1 402, frames 44233 61800 ignored: they lie outside those milliseconds or the "
       "sound\n",
       "frames 48144 to 67296 (0:01.003 to 0:01.402)",
       "tamsurel-loop: noise48.wav: the loop file's frames 44233 61800 " + stale +
           "frames 48144 to 67296 (0:01.003 to 0:01.402)\n"},
      // 2^64 + 44233 and 2^64 + 61800 are no frames: the six values stand alone.
      {"0 1 3\n0 1 402\nframes 18446744073709595849 18446744073709613416\n", "noise.wav",
       "loop file: 0 1 3 / 0 1 402\n", "frames 44232 to 61829 (0:01.002 to 0:01.402)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Section);
    WriteLoopSectionFile(c.Section);
    std::string file = c.File;
    ToolRun show = RunLoopToolBinary("show " + file);
    EXPECT_NE(show.Out.find(c.LoopFileLine), std::string::npos) << show.Out;
    EXPECT_NE(show.Out.find(std::string(", ") + c.Frames + "\n"), std::string::npos) << show.Out;
    ToolRun seam = RunLoopToolBinary("seam " + file);
    EXPECT_EQ(seam.Status, 0) << seam.Err;
    EXPECT_EQ(seam.Out.rfind(std::string("loop: ") + c.Frames + "\n", 0), 0u) << seam.Out;
    EXPECT_EQ(seam.Err, c.Warning);
    ToolRun exported = RunLoopToolBinary("export " + file + " -o copy.wav --force --for godot");
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_NE(exported.Out.find(std::string(c.Frames) + "\n"), std::string::npos) << exported.Out;
    EXPECT_EQ(exported.Err, c.Warning);
    ToolRun found = RunLoopToolBinary("find " + file + " --near 0:01.003");
    EXPECT_EQ(found.Err.rfind(c.Warning, 0), 0u) << found.Err;
  }
}

}  // namespace
