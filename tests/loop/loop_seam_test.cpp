// seam through the tool: on noise whose surroundings of one frame near the loop end repeat
// those of the loop start, it finds that frame and prints the loop file that ends there; on
// sines it rates the wrap against the file's own continuation, alike in 8-, 16-, 24- and 32-bit
// samples and with the sine in the second channel alone; and on music a suggestion stays put
// when seam is run again on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/app/working_directory.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/loop/sample_formats.h"
#include "tests/support/wave_writer.h"

namespace {

struct SeamCase {
  const char* Name;
  int64_t PlantedEnd;
  const char* LoopFile;     // its end a few milliseconds off the planted one
  const char* BestEndLine;  // what seam says of it
  const char* Pasted;       // the loop file it prints, to the frame
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.Name; }

// At 48 kHz, frames 24000 (0.5 s) and 72000 (1.5 s) stand 48 frames to a millisecond apart.
const SeamCase kSeamCases[] = {
    {"planted_before", 72000, "0 0 500\n0 1 507\n", "best loop end within 50 ms: frame 72000 (-336 frames)",
     "loop file:\n0 0 500\n0 1 500\nframes 24000 72000\n"},
    {"planted_after", 72000, "0 0 500\n0 1 488\n", "best loop end within 50 ms: frame 72000 (+576 frames)",
     "loop file:\n0 0 500\n0 1 500\nframes 24000 72000\n"},
    {"planted_between_milliseconds", 72020, "0 0 500\n0 1 490\n",
     "best loop end within 50 ms: frame 72020 (+500 frames)",
     "loop file:\n0 0 500\n0 1 501\nframes 24000 72020\n"},
};

class LoopSeamTest : public LoopDirectoryTest, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(LoopSeamTest, FindsThePlantedEnd) {
  const SeamCase& c = GetParam();
  const int64_t start = 24000, copied = 1440;  // 30 ms either side, more than seam compares (25 ms)
  std::vector<uint8_t> pcm = MakeNoisePcm16(2 * 48000, 11);
  memcpy(&pcm[static_cast<size_t>(c.PlantedEnd - copied) * 4], &pcm[static_cast<size_t>(start - copied) * 4],
         static_cast<size_t>(2 * copied * 4));
  ASSERT_TRUE(WriteFileBytes("noise.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 48000, 16, pcm)));
  WriteLoopSectionFile(c.LoopFile);
  ToolRun run = RunLoopToolBinary("seam noise.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(c.BestEndLine), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(", seam exact"), std::string::npos) << run.Out;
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
    int16_t sample =
        static_cast<int16_t>(lrint(16000 * sin(2 * M_PI * fmod(static_cast<double>(i), period) / period)));
    for (int channel = 0; channel < 2; channel++) {
      pcm.push_back(static_cast<uint8_t>(sample));
      pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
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
  // The wrap takes the sine's own step: nothing beyond it, and a seam as clean as the sine.
  EXPECT_EQ(ReadJumpRatio(run.Out), 0) << run.Out;
  EXPECT_NE(run.Out.find("seam by the music around the end against that around the start: exact\n"),
            std::string::npos)
      << run.Out;
  // Two milliseconds on, a fifth of a period: the wrap jumps most of the amplitude.
  WriteLoopSectionFile("0 1 0\n0 1 502\n");
  run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_GT(ReadJumpRatio(run.Out), 50) << run.Out;
  EXPECT_NE(run.Out.find("frame 72000 (-96 frames), seam exact"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("loop file:\n0 1 0\n0 1 500\n"), std::string::npos) << run.Out;
}

TEST_F(LoopSeamTest, EveryFormatGivesTheSameSeamAndTheJumpOfItsSamples) {
  // Two seconds at 8 kHz: the left channel silent, the right a sine of half full scale, 96
  // frames a period. The loop from frame 4000 (0:00.500, 240 degrees in, below the centre) to
  // frame 11928 (0:01.491, 90 degrees in, at the top) wraps across the centre; a whole number
  // of periods from the start, 40 frames later, it wraps exactly.
  const int64_t frames = 16000, start = 4000, end = 11928;
  std::vector<int> levels(static_cast<size_t>(2 * frames), 0);
  for (int64_t i = 0; i < frames; i++)
    levels[static_cast<size_t>(2 * i + 1)] =
        static_cast<int>(lrint(64 * sin(2 * M_PI * static_cast<double>(i) / 96)));
  WriteLoopSectionFile("0 0 500\n0 1 491\n");
  char jump[128];
  snprintf(jump, sizeof jump, "jump at the wrap beyond the file's own step: %.5f of full scale;",
           std::abs(levels[static_cast<size_t>(2 * start + 1)] - levels[static_cast<size_t>(2 * end + 1)]) /
               128.0);
  std::string first;
  for (const SampleFormat& format : kSampleFormats) {
    SCOPED_TRACE(format.Name);
    ASSERT_TRUE(WriteFileBytes("sine.wav", MakeLevelWave(format, 2, 8000, levels)));
    ToolRun run = RunLoopToolBinary("seam sine.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("loop: frames 4000 to 11928 ", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find(jump), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("best loop end within 50 ms: frame 11968 (+40 frames), seam exact by both\n"),
              std::string::npos)
        << run.Out;
    if (first.empty()) first = run.Out;
    EXPECT_EQ(run.Out, first);
  }
}

// The figure seam prints after `said`, in dB; NaN where it prints none.
double ReadSeamFigure(const std::string& out, const std::string& said) {
  size_t at = out.find(said);
  if (at == std::string::npos || out.find_first_of("-0123456789", at + said.size()) != at + said.size())
    return NAN;
  return std::stod(out.substr(at + said.size()));
}

TEST_F(LoopSeamTest, AWholeFileLoopIsJudgedByItsJoin) {
  // The loop is the whole file: nothing after its end nor before its start to compare with, so
  // the join itself is judged, and never called exact. Whole periods run on into the start as
  // the sine runs on; a sine whose periods do not fit the file jumps at the join, and the best
  // end near it is 200 whole periods, judged by the music after it.
  const std::string join =
      "seam by the join itself against the file's own frames (no music after the end "
      "or before the start): ";
  WriteLoopSectionFile("0 0 0\n0 2 0\n");
  ASSERT_TRUE(WriteSineWave("sine.wav", 480));
  ToolRun run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(join + "clean\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("frame 96000 (+0 frames), the current end"), std::string::npos) << run.Out;
  ASSERT_TRUE(WriteSineWave("sine.wav", 471.3));
  run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_GT(ReadSeamFigure(run.Out, join), -1) << run.Out;
  EXPECT_NE(run.Out.find("frame 94260 (-1740 frames), seam exact by after\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("inf"), std::string::npos) << run.Out;
}

// The gain printed after `said` in `out`, or NaN when `said` is not there.
double ReadGainAfter(const std::string& out, const std::string& said) {
  size_t at = out.find(said);
  return at == std::string::npos ? NAN : std::stod(out.substr(at + said.size()));
}

TEST_F(LoopSeamTest, GainIsThatOfThePhaseErrorsAtTheEnds) {
  // 500.3 Hz: no end lies a whole number of periods from the start. For a sine, the energy of
  // the difference of two stretches d frames apart against theirs is 1 - cos(w d), in both bands.
  const double period = 48000 / 500.3, w = 2 * M_PI / period;
  const int64_t start = 24000, end = 62400, reach = 2400;  // 0.5 s, 1.3 s and 50 ms
  ASSERT_TRUE(WriteSineWave("sine.wav", period));
  WriteLoopSectionFile("0 0 500\n0 1 300\n");
  auto mismatch = [&](int64_t e) { return 1 - cos(w * static_cast<double>(e - start)); };
  // The steps seam takes: to the best end within reach while that betters it.
  int64_t best = end;
  for (int step = 0; step < 64; step++) {
    int64_t next = best;
    for (int64_t d = 1; d <= reach; d++)
      for (int64_t e : {best - d, best + d})
        if (mismatch(e) < mismatch(next)) next = e;
    if (next == best) break;
    best = next;
  }
  ToolRun run = RunLoopToolBinary("seam sine.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  char said[160];
  snprintf(said, sizeof said, "best loop end within 50 ms: frame %lld (%+lld frames), seam better by ",
           static_cast<long long>(best), static_cast<long long>(best - end));
  // The best end is a tenth of a frame off a whole period: its mismatch lies at the floor of
  // 16-bit rounding, some 70 dB down.
  ASSERT_GT(10 * log10(mismatch(end) / mismatch(best)), 60);
  EXPECT_GT(ReadGainAfter(run.Out, said), 60) << run.Out;
  // The frames pair gives that end, the six values the milliseconds around the loop.
  snprintf(said, sizeof said, "loop file:\n0 0 500\n0 %lld %lld\nframes %lld %lld\n",
           static_cast<long long>((best + 47) / 48 / 1000), static_cast<long long>((best + 47) / 48 % 1000),
           static_cast<long long>(start), static_cast<long long>(best));
  EXPECT_NE(run.Out.find(said), std::string::npos) << run.Out;
}

// The loop file that seam prints, from its output.
std::string ReadPrintedLoopFile(const std::string& out) {
  size_t at = out.find("loop file:\n");
  return at == std::string::npos ? "" : out.substr(at + 11);
}

// Four seconds of a held chord of three notes, slowly swelling, at 44.1 kHz.
bool WritePad(const char* name) {
  std::vector<uint8_t> pcm;
  for (int64_t i = 0; i < 4 * 44100; i++) {
    double t = static_cast<double>(i) / 44100, swell = 0.6 + 0.4 * sin(2 * M_PI * 0.7 * t);
    double value = swell * (sin(2 * M_PI * 220.3 * t) + 0.8 * sin(2 * M_PI * 277.4 * t) +
                            0.6 * sin(2 * M_PI * 330.1 * t));
    int16_t sample = static_cast<int16_t>(lrint(8000 * value));
    for (int channel = 0; channel < 2; channel++) {
      pcm.push_back(static_cast<uint8_t>(sample));
      pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  }
  return WriteFileBytes(name, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, pcm));
}

TEST_F(LoopSeamTest, SuggestionStaysPutWhenRunAgain) {
  // Chords, a melody and drums, a stretch of 9.7 s played twice (427777 frames), the loop
  // starting at 0:05.000 (frame 220500) and ending a few milliseconds off the repetition; and a
  // held chord, where many ends are nearly as good as the best.
  ASSERT_TRUE(WriteSong("song.wav", {44100, 2, 145530, 427777, 44100}, 3));
  ASSERT_TRUE(WritePad("pad.wav"));
  struct {
    const char* File;
    const char* LoopFile;
    const char* BestEnd;  // what the first run says of it, where known
  } cases[] = {
      {"song.wav", "0 5 0\n0 14 707\n", "best loop end within 50 ms: frame 648277 ("},
      {"song.wav", "0 5 0\n0 14 690\n", "best loop end within 50 ms: frame 648277 ("},
      {"song.wav", "0 5 0\n0 14 731\n", "best loop end within 50 ms: frame 648277 ("},
      {"pad.wav", "0 0 500\n0 3 200\n", ""},
      {"pad.wav", "0 0 731\n0 2 913\n", ""},
      {"pad.wav", "0 1 0\n0 3 917\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + ": " + c.LoopFile);
    WriteLoopSectionFile(c.LoopFile);
    ToolRun first = RunLoopToolBinary(std::string("seam ") + c.File);
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_NE(first.Out.find(c.BestEnd), std::string::npos) << first.Out;
    WriteLoopSectionFile(ReadPrintedLoopFile(first.Out));
    ToolRun second = RunLoopToolBinary(std::string("seam ") + c.File);
    ASSERT_EQ(second.Status, 0) << second.Err;
    EXPECT_NE(second.Out.find("(+0 frames), the current end\n"), std::string::npos) << second.Out;
    EXPECT_EQ(ReadPrintedLoopFile(second.Out), ReadPrintedLoopFile(first.Out)) << second.Out;
  }
}

}  // namespace
