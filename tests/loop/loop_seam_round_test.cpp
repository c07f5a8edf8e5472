// seam --render and --plot: the WAVE file holds, frame for frame, the round that the player plays
// under --seam, for milliseconds, a frames pair and a loop shorter than the round; the picture has
// its stated size, its join mark where the round's join is, and the file's continuation past the
// loop end drawn only where the file goes on.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

const int64_t kSoundFrames = 8 * TEST_SOUND_RATE;
const int64_t kSide = TEST_SOUND_RATE / 2;  // --seconds 0.5, --seam 0.5

// Past each loop end the index codes run higher than after its start (short of their wrap at
// frame 32768), so the continuation stands out above the round in the picture.
struct RoundCase {
  const char* Name;
  const char* Section;
  int64_t Start, End;  // the frames the section loops over
  int64_t First;       // where the round begins: kSide before the end, or the start
  int64_t SkipFrom;    // where its part after the start ends
};

const RoundCase kRoundCases[] = {
    {"milliseconds", "0 1 0\n0 5 0\n", 6000, 30000, 27000, 9000},
    {"frames pair", "0 1 0\n0 5 0\nframes 6001 29999\n", 6001, 29999, 26999, 9001},
    {"a loop shorter than the round", "0 1 0\n0 1 800\n", 6000, 10800, 7800, 7800},
    {"a loop ending at the end of the data", "0 1 0\n0 9 0\n", 6000, kSoundFrames, kSoundFrames - kSide,
     9000},
};

// The source frames of an index-coded 16-bit stereo file, as the store reads it.
std::vector<int64_t> ReadIndexCodes(const char* path) {
  std::vector<int64_t> frames;
  SampleStoreHandle handle = LoadSampleStore(path);
  const SampleStore* store = GetSampleStore(handle);
  EXPECT_NE(store, nullptr) << path;
  if (store == nullptr) return frames;
  EXPECT_EQ(store->SampleRate, static_cast<uint32_t>(TEST_SOUND_RATE));
  const int16_t* samples = reinterpret_cast<const int16_t*>(store->Samples);
  for (int64_t i = 0; i < store->FrameCount; ++i)
    frames.push_back(DecodeIndexCodedFrame(samples[2 * i], samples[2 * i + 1]));
  ReleaseSampleStore(handle);
  return frames;
}

class SeamRoundTest : public LoopDirectoryTest {
 protected:
  void SetUp() override {
    LoopDirectoryTest::SetUp();
    sound = WriteIndexCodedWave("seam.wav", kSoundFrames);
  }
  std::string sound;
};

TEST_F(SeamRoundTest, RenderHoldsTheRoundThePlayerPlays) {
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(c.Name);
    WriteLoopSectionFile(c.Section);
    ToolRun run = RunLoopToolBinary("seam seam.wav --render round.wav --seconds 0.5 --force");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("round.wav: the seam round, frames " + std::to_string(c.First) + " to " +
                           std::to_string(c.End)),
              std::string::npos)
        << run.Out;
    std::vector<int64_t> rendered = ReadIndexCodes("round.wav");
    std::vector<int64_t> expected;
    for (int64_t f = c.First; f < c.End; ++f) expected.push_back(f);
    for (int64_t f = c.Start; f < c.SkipFrom; ++f) expected.push_back(f);
    EXPECT_EQ(rendered, expected);

    // The player under --seam: after the start and the first pass's restart, round after round.
    ResetScript();
    ScheduleDropAndStart(sound);
    ScheduleWindowClose(FIRST_PLAYING_PASS + 2 +
                        3 * static_cast<int>(rendered.size()) / TEST_FRAMES_PER_PASS);
    ScenarioResult result = RunScenario(ScenarioActions(), {"--seam", "0.5"});
    ASSERT_EQ(result.ExitCode, 0);
    const size_t from = static_cast<size_t>(result.Passes[FIRST_PLAYING_PASS + 1].CapturedFrames);
    ASSERT_GE(result.Heard.size(), from + 2 * rendered.size());
    for (size_t round = 0; round < 2; ++round) {
      std::vector<int64_t> heard(
          result.Heard.begin() + static_cast<long>(from + round * rendered.size()),
          result.Heard.begin() + static_cast<long>(from + (round + 1) * rendered.size()));
      EXPECT_EQ(heard, rendered) << "round " << round;
    }
  }
}

// Counts the pixels of one colour in columns [left, right) of the rows between the margins,
// above the times written beneath.
int CountColour(cairo_surface_t* picture, uint32_t colour, int left, int right) {
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const int margin = 40;
  int count = 0;
  for (int y = margin; y < cairo_image_surface_get_height(picture) - margin; ++y)
    for (int x = left; x < right; ++x)
      count += (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) == colour;
  return count;
}

TEST_F(SeamRoundTest, PlotShowsTheJoinWhereTheRoundJoins) {
  const uint32_t kJoinRed = 0xFF0000, kContinuationGrey = 0xB4B4B4, kWaveBlue = 0x193282;
  const int kWidth = 1600, kHeight = 500, kMargin = 40;
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(c.Name);
    WriteLoopSectionFile(c.Section);
    ToolRun run = RunLoopToolBinary("seam seam.wav --plot round.png --seconds 0.5 --force");
    ASSERT_EQ(run.Status, 0) << run.Err;
    cairo_surface_t* picture = cairo_image_surface_create_from_png("round.png");
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(picture), kWidth);
    EXPECT_EQ(cairo_image_surface_get_height(picture), kHeight);
    // The join at its share of the round, in the width less the margins, nearest pixel.
    const int64_t before = c.End - c.First, frames = before + c.SkipFrom - c.Start;
    const int join =
        kMargin + static_cast<int>((2 * before * (kWidth - 2 * kMargin) + frames) / (2 * frames));
    const int red = CountColour(picture, kJoinRed, 0, kWidth);
    EXPECT_GT(red, (kHeight - 2 * kMargin) * 9 / 10);
    EXPECT_EQ(CountColour(picture, kJoinRed, join, join + 1), red) << "the join mark lies elsewhere";
    EXPECT_NE(run.Out.find("the join at x " + std::to_string(join)), std::string::npos) << run.Out;
    EXPECT_GT(CountColour(picture, kWaveBlue, kMargin, join), 0);
    EXPECT_GT(CountColour(picture, kWaveBlue, join + 1, kWidth - kMargin), 0);
    // The file goes on past the loop end but where the loop ends at the end of the data.
    const int grey = CountColour(picture, kContinuationGrey, join + 1, kWidth - kMargin);
    if (c.End == kSoundFrames) EXPECT_EQ(grey, 0);
    else EXPECT_GT(grey, 0);
    EXPECT_EQ(CountColour(picture, kContinuationGrey, 0, join), 0);
    cairo_surface_destroy(picture);
  }
}

}  // namespace
