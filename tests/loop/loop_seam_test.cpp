// seam through the tool: on noise whose surroundings of one frame near the loop end repeat
// those of the loop start, it finds that frame and prints the loop file that ends there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/working_directory.h"
#include "loop/loop_tool_fixture.h"
#include "spectrum/store/sample_store.h"
#include "support/wave_writer.h"

namespace {

struct SeamCase {
  const char* Name;
  int64_t PlantedEnd;
  const char* LoopFile;     // its end a few milliseconds off the planted one
  const char* BestEndLine;  // what seam says of it
  const char* Pasted;       // the loop file it prints
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.Name; }

// At 48 kHz, frames 24000 (0.5 s) and 72000 (1.5 s) stand 48 frames to a millisecond apart.
const SeamCase kSeamCases[] = {
    {"planted_before", 72000, "0 0 500\n0 1 507\n", "best loop end within 20 ms: frame 72000 (-336 frames)",
     "loop file:\n0 0 500\n0 1 500\n"},
    {"planted_after", 72000, "0 0 500\n0 1 488\n", "best loop end within 20 ms: frame 72000 (+576 frames)",
     "loop file:\n0 0 500\n0 1 500\n"},
    {"planted_between_milliseconds", 72020, "0 0 500\n0 1 490\n",
     "best loop end within 20 ms: frame 72020 (+500 frames)",
     "no millisecond lands on it; best of the ends they reach: "},
};

class LoopSeamTest : public LoopDirectoryTest, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(LoopSeamTest, FindsThePlantedEnd) {
  const SeamCase& c = GetParam();
  const int64_t start = 24000, copied = 1440;  // 30 ms either side, more than seam compares
  std::vector<uint8_t> pcm = MakeNoisePcm16(2 * 48000, 11);
  memcpy(&pcm[size_t(c.PlantedEnd - copied) * 4], &pcm[size_t(start - copied) * 4], size_t(2 * copied * 4));
  ASSERT_TRUE(WriteFileBytes("noise.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 48000, 16, pcm)));
  WriteLoopSectionFile(c.LoopFile);
  ToolRun run = RunLoopToolBinary("seam noise.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(c.BestEndLine), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(", waveform match exact"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(c.Pasted), std::string::npos) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopSeamTest, ::testing::ValuesIn(kSeamCases),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return info.param.Name; });

// How many typical steps the wrap jumps, as seam prints it; -1 when it does not.
double ReadJumpRatio(const std::string& out) {
  size_t at = out.find(" times)");
  size_t open = out.rfind('(', at);
  return at == std::string::npos || open == std::string::npos
             ? -1
             : std::stod(out.substr(open + 1, at - open - 1));
}

// Two seconds of a stereo sine at 48 kHz, `period` frames long.
bool WriteSineWave(const char* name, double period) {
  std::vector<uint8_t> pcm;
  for (int64_t i = 0; i < 2 * 48000; i++) {
    int16_t sample = int16_t(lrint(16000 * sin(2 * M_PI * fmod(double(i), period) / period)));
    for (int channel = 0; channel < 2; channel++) {
      pcm.push_back(uint8_t(sample));
      pcm.push_back(uint8_t(uint16_t(sample) >> 8));
    }
  }
  return WriteFileBytes(name, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 48000, 16, pcm));
}

TEST_F(LoopSeamTest, WholePeriodsWrapCleanlyAndAFractionJumps) {
  // 100 Hz at 48 kHz: 480 frames a period, and 1 s to 1.5 s is whole periods.
  ASSERT_TRUE(WriteSineWave("sine.wav", 480));
  WriteLoopSectionFile("0 1 0\n0 1 500\n");
  ToolRun run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("frame 72000 (+0 frames), the current end"), std::string::npos) << run.Out;
  // At the zero crossing the wrap steps as steeply as the sine does, pi/2 times its mean step.
  EXPECT_LT(ReadJumpRatio(run.Out), 1.7) << run.Out;
  // Two milliseconds on, a fifth of a period: the wrap jumps most of the amplitude.
  WriteLoopSectionFile("0 1 0\n0 1 502\n");
  run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_GT(ReadJumpRatio(run.Out), 50) << run.Out;
  EXPECT_NE(run.Out.find("frame 72000 (-96 frames), waveform match exact"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("loop file:\n0 1 0\n0 1 500\n"), std::string::npos) << run.Out;
}

// The gain printed after `said` in `out`, or NaN when `said` is not there.
double ReadGainAfter(const std::string& out, const std::string& said) {
  size_t at = out.find(said);
  return at == std::string::npos ? NAN : std::stod(out.substr(at + said.size()));
}

TEST_F(LoopSeamTest, GainIsThatOfThePhaseErrorsAtTheEnds) {
  // 500.3 Hz: no end within reach lies a whole number of periods from the start. For a sine,
  // the mean squared difference of two stretches d frames apart is A^2 (1 - cos(w d)).
  const double period = 48000 / 500.3, w = 2 * M_PI / period;
  const int64_t start = 24000, end = 62400;  // 0.5 s and 1.3 s
  ASSERT_TRUE(WriteSineWave("sine.wav", period));
  WriteLoopSectionFile("0 0 500\n0 1 300\n");
  auto mismatch = [&](int64_t e) { return 1 - cos(w * double(e - start)); };
  // The best frame, and the best of those whole milliseconds reach: 48 frames apart.
  int64_t best = end, bestMs = 1300;
  for (int64_t e = end - 960; e <= end + 960; e++)
    if (mismatch(e) < mismatch(best)) best = e;
  for (int64_t ms = 1280; ms <= 1320; ms++)
    if (mismatch(ms * 48) < mismatch(bestMs * 48)) bestMs = ms;
  ASSERT_NE(best % 48, 0);
  ASSERT_NE(bestMs, 1300);
  const int64_t bestMsEnd = bestMs * 48;
  ToolRun run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  char said[160];
  snprintf(said, sizeof said,
           "best loop end within 20 ms: frame %lld (%+lld frames), waveform match better by ",
           (long long)best, (long long)(best - end));
  EXPECT_NEAR(ReadGainAfter(run.Out, said), 10 * log10(mismatch(end) / mismatch(best)), 0.3) << run.Out;
  snprintf(said, sizeof said,
           "no millisecond lands on it; best of the ends they reach: %lld ms, frame %lld (%+lld frames), "
           "waveform match better by ",
           (long long)bestMs, (long long)bestMsEnd, (long long)(bestMsEnd - end));
  EXPECT_NEAR(ReadGainAfter(run.Out, said), 10 * log10(mismatch(end) / mismatch(bestMsEnd)), 0.3) << run.Out;
  snprintf(said, sizeof said, "loop file:\n0 0 500\n0 %lld %lld\n", (long long)(bestMs / 1000),
           (long long)(bestMs % 1000));
  EXPECT_NE(run.Out.find(said), std::string::npos) << run.Out;
}

}  // namespace
