// find on the loops soundtracks are made with, from music on one steady grid of 2-second bars
// (120 beats a minute): the whole piece, with a tail of silence or of reverb, a lead-in, or its
// first bar fading in; the piece after a pickup (its own last beat); an intro whose last bars
// are the body's, the body ending where the file ends; in each container the first candidate
// is the planted loop, start and length within 1 ms. A piece cut in the middle of a bar does
// not get the whole file first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/loop/find_fixture.h"
#include "tests/loop/find_json.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kBar = 2 * kRate;

struct KindCase {
  const char* Name;
  const char* File;
  int64_t LeadIn;      // frames of silence before the music
  int IntroBars;       // bars before the loop, the last two of them the loop's own last two
  int LoopBars;        // the planted loop
  int64_t Tail;        // frames of silence after it
  int64_t CutFrames;   // frames of the loop's last bar left out (a cut in the middle of a bar)
  const char* Effect;  // "reverb": through a reverb, ringing on into the tail; "fade in": its first bar
                       // rising from silence
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.Name; }

const KindCase kKindCases[] = {
    {"whole_wave", "piece.wav", 0, 0, 12, 0, 0, ""},
    {"whole_flac", "piece.flac", 0, 0, 12, 0, 0, ""},
    {"whole_ogg", "piece.ogg", 0, 0, 12, 0, 0, ""},
    {"whole_mp3", "piece.mp3", 0, 0, 12, 0, 0, ""},
    {"whole_with_silence_after_wave", "piece.wav", 0, 0, 12, 35280, 0, ""},
    {"whole_with_silence_after_ogg", "piece.ogg", 0, 0, 12, 35280, 0, ""},
    {"whole_with_a_reverb_tail_wave", "piece.wav", 0, 0, 12, 35280, 0, "reverb"},
    {"whole_with_a_reverb_tail_ogg", "piece.ogg", 0, 0, 12, 35280, 0, "reverb"},
    {"whole_fading_in_wave", "piece.wav", 0, 0, 12, 0, 0, "fade in"},
    {"whole_fading_in_ogg", "piece.ogg", 0, 0, 12, 0, 0, "fade in"},
    {"whole_after_a_lead_in_wave", "piece.wav", 22050, 0, 12, 0, 0, ""},
    {"whole_after_a_lead_in_mp3", "piece.mp3", 22050, 0, 12, 0, 0, ""},
    {"body_after_a_pickup_wave", "piece.wav", 0, 0, 12, 0, 0, "pickup"},
    {"body_after_a_pickup_ogg", "piece.ogg", 0, 0, 12, 0, 0, "pickup"},
    {"body_to_the_end_wave", "piece.wav", 0, 3, 8, 0, 0, ""},
    {"body_to_the_end_flac", "piece.flac", 0, 3, 8, 0, 0, ""},
    {"body_to_the_end_ogg", "piece.ogg", 0, 3, 8, 0, 0, ""},
    {"body_to_the_end_mp3", "piece.mp3", 0, 3, 8, 0, 0, ""},
};

// Three feedback combs mixed in: each note rings on for some half a second.
void AddReverb(std::vector<float>* song) {
  std::vector<float> dry = *song;
  for (int64_t delay : {1557, 1617, 1491}) {
    std::vector<float> comb(dry.size(), 0.0f);
    for (size_t i = 0; i < dry.size(); i++)
      comb[i] =
          dry[i] + (i >= static_cast<size_t>(delay) ? 0.75f * comb[i - static_cast<size_t>(delay)] : 0.0f);
    for (size_t i = 0; i < dry.size(); i++) (*song)[i] += 0.08f * comb[i];
  }
}

// The piece as 16-bit stereo PCM, both channels alike.
std::vector<uint8_t> MakePiece(const KindCase& c) {
  std::vector<float> loop = MakeMusic(c.LoopBars * kBar, kRate, 41);
  std::vector<float> song(static_cast<size_t>(c.LeadIn), 0.0f);
  if (c.IntroBars > 0) {
    std::vector<float> intro = MakeMusic((c.IntroBars - 2) * kBar, kRate, 40);
    song.insert(song.end(), intro.begin(), intro.end());
    song.insert(song.end(), loop.end() - 2 * kBar, loop.end());
  }
  // A pickup into the first bar: the loop's last beat, played once before it.
  if (std::string(c.Effect) == "pickup") song.insert(song.end(), loop.end() - kBar / 4, loop.end());
  song.insert(song.end(), loop.begin(), loop.end() - c.CutFrames);
  song.resize(song.size() + static_cast<size_t>(c.Tail), 0.0f);
  if (std::string(c.Effect) == "reverb") AddReverb(&song);
  for (int64_t i = 0; std::string(c.Effect) == "fade in" && i < kBar; i++)
    song[static_cast<size_t>(i)] *= static_cast<float>(i) / kBar;
  std::vector<uint8_t> pcm;
  for (float value : song)
    for (int channel = 0; channel < 2; channel++) {
      int16_t sample = static_cast<int16_t>(std::lrint(value * 30000));
      pcm.push_back(static_cast<uint8_t>(sample));
      pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  return pcm;
}

// Writes the piece as `c.File`, encoded by ffmpeg for the lossy and compressed containers.
bool WritePiece(const KindCase& c) {
  std::vector<uint8_t> wave = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, kRate, 16, MakePiece(c));
  std::string name = c.File, extension = name.substr(name.rfind('.') + 1);
  if (extension == "wav") return WriteFileBytes(name, wave);
  if (!WriteFileBytes("source.wav", wave)) return false;
  std::string codec = extension == "ogg"    ? "-c:a libvorbis -q:a 6"
                      : extension == "flac" ? "-c:a flac"
                                            : "-c:a libmp3lame -b:a 192k";
  return RunFfmpeg("-i source.wav " + codec + " " + name);
}

class FindKindTest : public LoopDirectoryTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FindKindTest, FirstCandidateIsThePlantedLoop) {
  const KindCase& c = GetParam();
  ASSERT_TRUE(WritePiece(c));
  ToolRun run = RunLoopToolBinary(std::string("find --json ") + c.File);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const int64_t ms = kRate / 1000;
  nlohmann::json candidates = ParseFindJson(run.Out);
  int64_t start = ReadBestFrame(candidates, "start_frame"), end = ReadBestFrame(candidates, "end_frame");
  int64_t pickup = std::string(c.Effect) == "pickup" ? kBar / 4 : 0;
  EXPECT_NEAR(double(start), double(c.LeadIn + pickup + c.IntroBars * kBar), double(ms)) << run.Out;
  EXPECT_NEAR(double(end - start), double(c.LoopBars * kBar), double(ms)) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindKindTest, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.Name; });

TEST_F(FindKindTest, TheWholeSoundWithItsLeadInComesNext) {
  // After the music's span, from its first sound, the file's whole sound from its first frame.
  const KindCase c = {"lead_in", "piece.wav", 22050, 0, 12, 0, 0, ""};
  ASSERT_TRUE(WritePiece(c));
  ToolRun run = RunLoopToolBinary("find --json piece.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  nlohmann::json candidates = ParseFindJson(run.Out);
  ASSERT_TRUE(candidates.is_array() && candidates.size() >= 2) << run.Out;
  EXPECT_EQ(candidates[0].value("start_frame", int64_t{-1}), c.LeadIn) << run.Out;
  EXPECT_EQ(candidates[1].value("start_frame", int64_t{-1}), 0) << run.Out;
  EXPECT_EQ(candidates[1].value("end_frame", int64_t{-1}), c.LeadIn + c.LoopBars * kBar) << run.Out;
}

TEST_F(FindKindTest, APieceCutInTheMiddleOfABarIsNotOfferedWhole) {
  // Twelve bars and a half: the end does not lead into the start. Nothing offered at all is
  // an answer too, with its reason.
  const KindCase cut = {"cut", "piece.wav", 0, 0, 13, 0, kBar / 2 + 1234, ""};
  ASSERT_TRUE(WritePiece(cut));
  ToolRun run = RunLoopToolBinary("find --json piece.wav");
  if (run.Status != 0) {
    EXPECT_NE(run.Err.find("piece.wav: "), std::string::npos) << run.Err;
    return;
  }
  int64_t frames = 13 * kBar - cut.CutFrames;
  EXPECT_GT(std::llabs(ReadBestFrame(ParseFindJson(run.Out), "end_frame") -
                       ReadBestFrame(ParseFindJson(run.Out), "start_frame") - frames),
            kRate / 20)
      << run.Out;
}

}  // namespace
