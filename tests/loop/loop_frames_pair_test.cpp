// The loop file's frames pair as the tool reads it: show names it and whether it holds, seam
// and export work on its frames, and a stale pair leaves the six values to stand.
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
  }
};

TEST_F(LoopFramesPairTest, ShowSeamAndExportUseAPairThatHolds) {
  const struct {
    const char* Section;
    const char* LoopFileLine;
    const char* Frames;
  } cases[] = {
      {"0 1 3\n0 1 402\nframes 44233 61800\n", "loop file: 0 1 3 / 0 1 402, frames 44233 61800\n",
       "frames 44233 to 61800 (0:01.003 to 0:01.401)"},
      // Six values edited by hand after the pair was written: the pair no longer lies in them.
      {"0 1 3\n0 1 500\nframes 44233 61800\n",
       "loop file: 0 1 3 / 0 1 500, frames 44233 61800 ignored: they lie outside those milliseconds or the "
       "sound\n",
       "frames 44232 to 66150 (0:01.002 to 0:01.500)"},
      // 2^64 + 44233 and 2^64 + 61800 are no frames: the six values stand alone.
      {"0 1 3\n0 1 402\nframes 18446744073709595849 18446744073709613416\n", "loop file: 0 1 3 / 0 1 402\n",
       "frames 44232 to 61829 (0:01.002 to 0:01.402)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Section);
    WriteLoopSectionFile(c.Section);
    ToolRun show = RunLoopToolBinary("show noise.wav");
    EXPECT_NE(show.Out.find(c.LoopFileLine), std::string::npos) << show.Out;
    EXPECT_NE(show.Out.find(std::string(", ") + c.Frames + "\n"), std::string::npos) << show.Out;
    ToolRun seam = RunLoopToolBinary("seam noise.wav");
    EXPECT_EQ(seam.Status, 0) << seam.Err;
    EXPECT_EQ(seam.Out.rfind(std::string("loop: ") + c.Frames + "\n", 0), 0u) << seam.Out;
    ToolRun exported = RunLoopToolBinary("export noise.wav -o copy.wav --force --for godot");
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_NE(exported.Out.find(std::string(c.Frames) + "\n"), std::string::npos) << exported.Out;
  }
}

}  // namespace
