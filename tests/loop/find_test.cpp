// find through the tool, as a user runs it: on songs with an intro, a stretch played twice and
// an outro or none, in every container, the best candidate is exactly the stretch's period
// (within two frames where the codec is lossy) and starts in its first pass, or where the second
// begins when that ends the file; --near finds a second,
// shorter repetition; and the hard cases get a clear answer.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/find_json.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

// The best candidate's length in frames in one file's find --json output, or 0 where it has none.
int64_t ReadBestLength(const nlohmann::json& candidates) {
  return ReadBestFrame(candidates, "end_frame") - ReadBestFrame(candidates, "start_frame");
}

struct FormatCase {
  const char* Name;
  const char* File;
  int64_t OutroFrames;
  int64_t Tolerance;  // frames the period may be off by
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.Name; }

const FormatCase kFormatCases[] = {
    {"wave_with_outro", "song.wav", 92610, 0},  {"wave_ending_on_the_repeat", "song.wav", 0, 0},
    {"flac_with_outro", "song.flac", 92610, 0}, {"flac_ending_on_the_repeat", "song.flac", 0, 0},
    {"ogg_with_outro", "song.ogg", 92610, 2},   {"ogg_ending_on_the_repeat", "song.ogg", 0, 2},
    {"mp3_with_outro", "song.mp3", 92610, 2},   {"mp3_ending_on_the_repeat", "song.mp3", 0, 2},
};

class FindFormatTest : public LoopDirectoryTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FindFormatTest, BestCandidateIsTheRepetitionsPeriod) {
  const FormatCase& c = GetParam();
  // 3.3 s of intro and a stretch of 9.7 s, no whole number of milliseconds or analysis frames.
  const SongLayout layout = {44100, 2, 145530, 427777, c.OutroFrames};
  ASSERT_TRUE(WriteSong(c.File, layout, 3));
  ToolRun run = RunLoopToolBinary(std::string("find --json ") + c.File);
  ASSERT_EQ(run.Status, 0) << run.Err;
  nlohmann::json candidates = ParseFindJson(run.Out);
  int64_t start = ReadBestFrame(candidates, "start_frame"), end = ReadBestFrame(candidates, "end_frame");
  ASSERT_GE(start, 0) << run.Out;
  EXPECT_NEAR(double(end - start), double(layout.StretchFrames), double(c.Tolerance)) << run.Out;
  // In the first pass, or where the second begins when it ends the file: a body to the end
  // that loops the same sound.
  EXPECT_GE(start, layout.IntroFrames) << run.Out;
  EXPECT_LE(start, layout.IntroFrames + layout.StretchFrames + c.Tolerance) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindFormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.Name; });

class FindTest : public LoopDirectoryTest {};

// 16-bit stereo bytes of mono music, both channels alike.
void AppendMusic(std::vector<uint8_t>* pcm, const std::vector<float>& music) {
  for (float value : music)
    for (int c = 0; c < 2; c++) {
      int16_t sample = static_cast<int16_t>(std::lrint(value * 30000));
      pcm->push_back(static_cast<uint8_t>(sample));
      pcm->push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
}

TEST_F(FindTest, NearFindsASecondShorterRepetition) {
  // 2 s, a stretch of 8 s twice, then one of 3.1 s twice and 1 s: too short for the whole
  // file's search (20 % of it), but --near names where it lies.
  const uint32_t rate = 44100;
  const int64_t intro = 2 * rate, first = 8 * rate, second = 136711, tail = rate;
  std::vector<uint8_t> pcm;
  AppendMusic(&pcm, MakeMusic(intro, rate, 20));
  std::vector<float> b = MakeMusic(first, rate, 21), c = MakeMusic(second, rate, 22);
  AppendMusic(&pcm, b);
  AppendMusic(&pcm, b);
  AppendMusic(&pcm, c);
  AppendMusic(&pcm, c);
  AppendMusic(&pcm, MakeMusic(tail, rate, 23));
  ASSERT_TRUE(WriteFileBytes("two.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, rate, 16, pcm)));
  ToolRun whole = RunLoopToolBinary("find --json two.wav");
  ASSERT_EQ(whole.Status, 0) << whole.Err;
  EXPECT_EQ(ReadBestLength(ParseFindJson(whole.Out)), first) << whole.Out;
  // The second stretch starts at 18 s: asked for near 0:19.000 to 0:22.100.
  ToolRun near = RunLoopToolBinary("find --json --near 0:19.000-0:22.100 two.wav");
  ASSERT_EQ(near.Status, 0) << near.Err;
  nlohmann::json candidates = ParseFindJson(near.Out);
  int64_t start = ReadBestFrame(candidates, "start_frame");
  EXPECT_EQ(ReadBestLength(candidates), second) << near.Out;
  EXPECT_GE(start, intro + 2 * first) << near.Out;
  EXPECT_LT(start, intro + 2 * first + second) << near.Out;
  // Near the start alone, with lengths from 2 s to 5 s.
  near = RunLoopToolBinary("find --json --near 0:19.500 --min-length 2 --max-length 5 two.wav");
  ASSERT_EQ(near.Status, 0) << near.Err;
  EXPECT_EQ(ReadBestLength(ParseFindJson(near.Out)), second) << near.Out;
}

TEST_F(FindTest, TableAndJsonAgreeAndSeveralFilesComeInOrder) {
  const SongLayout layout = {44100, 2, 100000, 300007, 50000};
  ASSERT_TRUE(WriteSong("a.wav", layout, 5));
  ASSERT_TRUE(WriteSong("b.wav", {22050, 1, 40000, 150001, 0}, 6));
  ToolRun table = RunLoopToolBinary("find --top 3 a.wav");
  ASSERT_EQ(table.Status, 0) << table.Err;
  ToolRun json = RunLoopToolBinary("find --json --top 3 a.wav");
  ASSERT_EQ(json.Status, 0) << json.Err;
  nlohmann::json candidates = ParseFindJson(json.Out);
  ASSERT_TRUE(candidates.is_array()) << json.Out;
  int64_t start = ReadBestFrame(candidates, "start_frame"), end = ReadBestFrame(candidates, "end_frame");
  EXPECT_NE(table.Out.find("   1  " + std::to_string(start) + " ("), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find(std::to_string(end) + " ("), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("inside      exact      both    0.0 times"), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find(" / frames " + std::to_string(start) + " " + std::to_string(end) + "\n"),
            std::string::npos)
      << table.Out;
  ToolRun both = RunLoopToolBinary("find --json b.wav a.wav");
  ASSERT_EQ(both.Status, 0) << both.Err;
  std::vector<nlohmann::json> files = ParseFindJsonLines(both.Out);
  ASSERT_EQ(files.size(), 2u) << both.Out;
  ASSERT_TRUE(files[0].is_object() && files[1].is_object()) << both.Out;
  EXPECT_EQ(files[0].value("file", ""), "b.wav");
  EXPECT_EQ(files[1].value("file", ""), "a.wav");
  EXPECT_EQ(ReadBestLength(files[0].value("candidates", nlohmann::json())), 150001) << both.Out;
  EXPECT_EQ(ReadBestFrame(files[1].value("candidates", nlohmann::json()), "start_frame"), start) << both.Out;
}

TEST_F(FindTest, SeveralFilesKeepTheirOrderWhateverEachGives) {
  // More files than a small machine has cores, some that fail: each gets its line, in order.
  std::vector<std::string> names;
  for (int i = 0; i < 6; i++) {
    std::string name = "song" + std::to_string(i) + ".wav";
    ASSERT_TRUE(WriteSong(name, {22050, 1, 20000, 100003 + i, 10000}, static_cast<uint32_t>(30 + i)));
    names.push_back(name);
  }
  ASSERT_TRUE(WriteFileBytes("silent.wav",
                             MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 1, 22050, 16,
                                           std::vector<uint8_t>(static_cast<size_t>(10 * 22050 * 2), 0))));
  ASSERT_TRUE(WriteFileBytes("damaged.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}));
  names.insert(names.begin() + 2, "silent.wav");
  names.insert(names.begin() + 5, "damaged.wav");
  std::string list;
  for (const std::string& name : names) list += " " + name;
  ToolRun json = RunLoopToolBinary("find --json" + list);
  EXPECT_EQ(json.Status, 1);
  EXPECT_EQ(json.Err,
            "tamsurel-loop: silent.wav: silent, or the same sound throughout: nothing to loop\n"
            "tamsurel-loop: damaged.wav: damaged: it cannot be decoded\n");
  std::vector<nlohmann::json> files = ParseFindJsonLines(json.Out);
  ASSERT_EQ(files.size(), names.size()) << json.Out;
  for (size_t i = 0; i < names.size(); i++) {
    const std::string& name = names[i];
    SCOPED_TRACE(name);
    const nlohmann::json& object = files[i];
    ASSERT_TRUE(object.is_object()) << json.Out;
    EXPECT_EQ(object.value("file", ""), name) << json.Out;
    if (name == "damaged.wav")
      EXPECT_EQ(object, nlohmann::json({{"file", name}, {"error", "cannot be read"}}));
    else if (name == "silent.wav")
      EXPECT_EQ(object, nlohmann::json({{"file", name}, {"candidates", nlohmann::json::array()}}));
    else EXPECT_EQ(ReadBestLength(object.value("candidates", nlohmann::json())), 100003 + (name[4] - '0'));
  }
  // The tables come in the same order.
  ToolRun table = RunLoopToolBinary("find" + list);
  EXPECT_EQ(table.Status, 1);
  EXPECT_LT(table.Out.find("song1.wav: "), table.Out.find("song2.wav: ")) << table.Out;
  EXPECT_EQ(table.Out.find("silent.wav"), std::string::npos) << table.Out;
}

TEST_F(FindTest, EachFilesObjectNamesItWhateverItsBytes) {
  // A double quote, a backslash, a tab, a newline and other control characters in the names:
  // each object still parses and names its file to the byte, the failed one's too.
  const std::string names[] = {"say \"loop\".wav", "tab\there\x01, then\x1f\\ and\nmore.wav",
                               "\"damaged\"\x7f.wav"};
  ASSERT_TRUE(WriteSong(names[0], {22050, 1, 20000, 100003, 10000}, 40));
  ASSERT_TRUE(WriteSong(names[1], {22050, 1, 20000, 100019, 10000}, 41));
  ASSERT_TRUE(WriteFileBytes(names[2], {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}));
  std::string list;
  for (const std::string& name : names) list += " '" + name + "'";
  ToolRun run = RunLoopToolBinary("find --json --" + list);
  EXPECT_EQ(run.Status, 1) << run.Err;
  std::vector<nlohmann::json> files = ParseFindJsonLines(run.Out);
  ASSERT_EQ(files.size(), 3u) << run.Out;
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(files[i].is_object()) << run.Out;
    EXPECT_EQ(files[i].value("file", ""), names[i]) << run.Out;
  }
  EXPECT_EQ(ReadBestLength(files[0].value("candidates", nlohmann::json())), 100003) << run.Out;
  EXPECT_EQ(ReadBestLength(files[1].value("candidates", nlohmann::json())), 100019) << run.Out;
  EXPECT_EQ(files[2].value("error", ""), "cannot be read") << run.Out;
}

struct HardCase {
  const char* Name;
  int Seconds;
  uint32_t SampleRate;
  int Channels;
  const char* Sound;  // silence, noise, music, repeat (music whose second half repeats its first), damaged
  const char* Options;
  int Status;
  const char* Said;  // on stderr for a failure; on success the period in frames, or the first's kind
};

void PrintTo(const HardCase& c, std::ostream* os) { *os << c.Name; }

const HardCase kHardCases[] = {
    {"silence", 20, 44100, 2, "silence", "", 1, "silent"},
    // Nothing repeats, or not twice: the whole file is still a loop, judged by its join.
    {"noise", 20, 44100, 2, "noise", "", 0, "whole file"},
    {"no_repetition", 30, 44100, 2, "music", "", 0, "whole file"},
    {"shorter_than_two_loop_lengths", 9, 44100, 2, "repeat", "--min-length 5", 0, "whole file"},
    {"nothing_as_long_as_asked", 30, 44100, 2, "music", "--min-length 40", 1,
     "too short for a loop of 40.0 s or more"},
    {"shorter_than_the_shortest_loop", 3, 44100, 2, "music", "--min-length 5", 1,
     "too short for a loop of 5.0 s or more (--min-length): the sound lasts 3.0 s; try --min-length 1.5"},
    // A piece shorter than the shortest repetition looked for by default is still a loop whole.
    {"three_seconds", 3, 44100, 2, "music", "", 0, "whole file"},
    // Points a loop apart that it cannot be played twice in: said so, and what to try.
    {"near_points_too_far_apart", 30, 44100, 2, "music", "--near 0:00.500-0:20.500", 1,
     "a loop of 16.0 s or more near 0:00.500-0:20.500 cannot repeat in 30.0 s of sound"},
    // Points at the whole of the music: the whole of it.
    {"near_the_whole_music", 30, 44100, 2, "music", "--near 0:00.500-0:29.000", 0, "whole file"},
    {"mono_8_kHz", 20, 8000, 1, "repeat", "", 0, "64000"},
    {"sixty_minutes", 3600, 8000, 1, "repeat", "", 0, "14384000"},
    {"damaged", 1, 44100, 2, "damaged", "", 1, "sound.wav: damaged: it cannot be decoded"},
};

class FindHardCaseTest : public LoopDirectoryTest, public ::testing::WithParamInterface<HardCase> {};

TEST_P(FindHardCaseTest, ClearAnswer) {
  const HardCase& c = GetParam();
  int64_t frames = static_cast<int64_t>(c.Seconds) * c.SampleRate;
  std::string sound = c.Sound;
  std::vector<uint8_t> pcm;
  if (sound == "damaged") {
    pcm = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, c.SampleRate, 16, MakeNoisePcm16(frames, 3));
    pcm.resize(30);
  } else if (sound == "noise") {
    pcm = MakeNoisePcm16(frames, 3);
  } else if (sound == "silence") {
    pcm.assign(static_cast<size_t>(frames * c.Channels * 2), 0);
  } else {
    // A 4 s intro, then the rest: unrelated music, or one stretch played twice.
    int64_t intro = 4 * static_cast<int64_t>(c.SampleRate), rest = frames - intro;
    SongLayout layout = {c.SampleRate, c.Channels, intro, rest / 2, rest % 2};
    if (sound == "music") layout = {c.SampleRate, c.Channels, frames, 0, 0};
    pcm = MakeSongPcm16(layout, 9);
  }
  std::vector<uint8_t> bytes =
      sound == "damaged"
          ? pcm
          : MakeWaveBytes(WAVE_FORMAT_TAG_PCM, static_cast<uint16_t>(c.Channels), c.SampleRate, 16, pcm);
  ASSERT_TRUE(WriteFileBytes("sound.wav", bytes));
  ToolRun run = RunLoopToolBinary(std::string("find --json ") + c.Options + " sound.wav");
  EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
  nlohmann::json candidates = ParseFindJson(run.Out);
  int64_t length = ReadBestLength(candidates);
  if (c.Status == 0 && std::isdigit(c.Said[0])) {
    EXPECT_EQ(length, std::atoll(c.Said)) << run.Out;
  } else if (c.Status == 0) {
    // Its end refined within the seam window of the file's end.
    ASSERT_TRUE(candidates.is_array() && !candidates.empty()) << run.Out;
    EXPECT_EQ(candidates[0].value("kind", ""), c.Said) << run.Out;
    EXPECT_NEAR(double(length), double(frames), 0.05 * c.SampleRate) << run.Out;
  } else {
    // One line, and it says why.
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindHardCaseTest, ::testing::ValuesIn(kHardCases),
                         [](const ::testing::TestParamInfo<HardCase>& info) { return info.param.Name; });

TEST_F(FindTest, UsageErrors) {
  for (const char* arguments :
       {"find", "find --top 0 a.wav", "find --apply 1 a.wav b.wav", "find --near 1:2x a.wav",
        "find --near 0:05-0:01 a.wav", "find --min-length 9 --max-length 3 a.wav", "find --window 0 a.wav",
        "find --bogus a.wav"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = RunLoopToolBinary(arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("usage: tamsurel-loop find FILE..."), std::string::npos) << run.Err;
  }
}

}  // namespace
