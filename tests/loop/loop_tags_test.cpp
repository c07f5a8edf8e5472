// The tool's tag readers: the texts a loop tag may hold, hostile ones included; of equal
// fields the first, in what the tool lists and in what show compares; the tags of every
// container as FFmpeg's own writer writes them; WAVE sample loops, damaged ones included; and
// every file of the loader's fuzz corpus read without harm.
#include "tools/loop/tags/loop_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/app/working_directory.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/loop/raw_tags.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/tags/tag_fields.h"

namespace {

// Checks the tag readers at two levels: AddLoopTagTexts is fed bare strings, and ReadLoopTags is
// fed files that FFmpeg or the byte writers put in the test's own directory. Both append to a
// LoopTags, where a source carries either a frame range or a Problem text saying why there is
// none. Ends are exclusive throughout, so a loop over a whole sound ends at its frame count. The
// caller passes in the rate and the length, and times are scaled by the one and limits checked
// against the other.
const uint32_t kRate = 44100;
// Ten seconds, the 441000 frames quoted in the expected "past the end" messages.
const int64_t kFrames = 10 * 44100;

// A null text stands for an absent tag and differs from "", which is a tag present but empty and
// gets a problem of its own. The two frame fields are not compared when Problem is set.
struct TextCase {
  const char* Start;
  const char* Length;
  const char* End;
  int64_t StartFrame;  // when usable
  int64_t EndFrame;
  const char* Problem;  // empty when usable
};

const TextCase kTextCases[] = {
    {"44100", "66150", nullptr, 44100, 110250, ""},
    {" +44100\t", nullptr, "110250", 44100, 110250, ""},
    {"44100", "66150", "1", 44100, 110250, ""},  // the length wins over an end
    {"44100", nullptr, nullptr, 44100, kFrames, ""},
    {"00:00:01.000", "00:00:01.5", nullptr, 44100, 110250, ""},
    {"0:01.0001", nullptr, "2:00", 44104, 0, "loop end 5292000 is past the end (441000 frames)"},
    {"1", nullptr, "00:00:00.000022675", 1, 0, "loop end 0 is not after its start 1"},
    {"-5", "10", nullptr, 0, 0, "LOOPSTART \"-5\" is negative"},
    {"abc", "10", nullptr, 0, 0, "LOOPSTART \"abc\" is not a number"},
    {"10", "1e9", nullptr, 0, 0, "LOOPLENGTH \"1e9\" is not a number"},
    {"10", "", nullptr, 0, 0, "LOOPLENGTH \"\" is empty"},
    {"99999999999999999999999", "10", nullptr, 0, 0, "LOOPSTART \"99999999999999999999999\" is too large"},
    {"4503599627370497", "10", nullptr, 0, 0, "LOOPSTART \"4503599627370497\" is too large"},
    {"4503599627370496", "4503599627370496", nullptr, 0, 0,
     "loop start 4503599627370496 is past the end (441000 frames)"},
    {"99999999:00:00", "10", nullptr, 0, 0, "LOOPSTART \"99999999:00:00\" is no time of this file"},
    {"1:2:3:4", "10", nullptr, 0, 0, "LOOPSTART \"1:2:3:4\" is no time of this file"},
    {"1.5", "10", nullptr, 0, 0, "LOOPSTART \"1.5\" is not a number"},
    {"441000", "1", nullptr, 0, 0, "loop start 441000 is past the end (441000 frames)"},
    {"10", "0", nullptr, 0, 0, "loop end 10 is not after its start 10"},
    {nullptr, "10", nullptr, 0, 0, "a loop length or end but no LOOPSTART"},
    // The text as it stands: what prints the problem escapes it.
    {"1\n2\x1b[31m", "10", nullptr, 0, 0, "LOOPSTART \"1\n2\x1b[31m\" is not a number"},
};

TEST(LoopTagTexts, EachTextGivesItsFramesOrSaysWhyNot) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(std::string(c.Start != nullptr ? c.Start : "(none)") + " / " +
                 (c.Length ? c.Length : "(none)"));
    LoopTags tags = {};
    LoopTagTexts texts = {c.Start, c.Length, c.End};
    AddLoopTagTexts(&tags, "test", &texts, kRate, kFrames);
    // Usable or not, a set of texts adds exactly one source; the check is fatal because Sources[0]
    // is read next.
    ASSERT_EQ(tags.Count, 1);
    EXPECT_STREQ(tags.Sources[0].Problem, c.Problem);
    if (c.Problem[0] != '\0') continue;
    EXPECT_EQ(tags.Sources[0].StartFrame, c.StartFrame);
    EXPECT_EQ(tags.Sources[0].EndFrame, c.EndFrame);
  }
  // Three absent texts add nothing at all, unlike a length without a start, which adds a source
  // with a problem.
  LoopTags tags = {};
  LoopTagTexts none = {nullptr, nullptr, nullptr};
  AddLoopTagTexts(&tags, "test", &none, kRate, kFrames);
  EXPECT_EQ(tags.Count, 0);
}

// Of two fields that name the same point, in either spelling and any case, the first in the
// file's order counts.
TEST(LoopTagFields, TheFirstOfEqualFieldsCounts) {
  struct FieldCase {
    const char* Name;
    std::vector<TagField> Fields;
    int64_t StartFrame, EndFrame;
  };
  const FieldCase cases[] = {
      {"a later start", {{"LOOPSTART", "100"}, {"LOOPLENGTH", "900"}, {"LOOPSTART", "5"}}, 100, 1000},
      {"the other spelling first",
       {{"LOOP_START", "200"}, {"LOOPSTART", "100"}, {"LOOPLENGTH", "900"}},
       200,
       1100},
      {"another case first", {{"looplength", "900"}, {"LOOPSTART", "100"}, {"LOOPLENGTH", "50"}}, 100, 1000},
      {"two ends", {{"LOOPSTART", "100"}, {"LOOP_END", "1000"}, {"LOOPEND", "500"}}, 100, 1000},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TagFile file = {TAG_CONTAINER_FLAC, c.Fields, {}};
    LoopTags tags = {};
    FindLoopTags(&file, kRate, kFrames, &tags);
    ASSERT_EQ(tags.Count, 1);
    EXPECT_STREQ(tags.Sources[0].Problem, "");
    EXPECT_EQ(tags.Sources[0].StartFrame, c.StartFrame);
    EXPECT_EQ(tags.Sources[0].EndFrame, c.EndFrame);
  }
}

class LoopTagFileTest : public LoopDirectoryTest {};

// show reads the same fields as the loop it lists: its note on a LOOPEND that disagrees with
// LOOPLENGTH names the first LOOPEND, not a later one that would agree.
TEST_F(LoopTagFileTest, ShowComparesTheFieldsItReads) {
  ASSERT_TRUE(WriteFileBytes(
      "twice.wav",
      MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, kRate, 4, 16, false)),
                            MakeChunk("data", MakeNoisePcm16(2 * 44100, 3)),
                            MakeChunk("id3 ", MakeId3Tag(3, {{"TXXX", MakeId3Text("11025", "LOOPSTART")},
                                                             {"TXXX", MakeId3Text("66150", "LOOPLENGTH")},
                                                             {"TXXX", MakeId3Text("77000", "LOOPEND")},
                                                             {"TXXX", MakeId3Text("5", "LOOPSTART")},
                                                             {"TXXX", MakeId3Text("77175", "LOOPEND")}}))})));
  ToolRun run = RunLoopToolBinary("show twice.wav");
  EXPECT_EQ(run.Status, 0) << run.Err;
  for (const char* line : {"WAVE id3 chunk: frames 11025 to 77175 ",
                           "LOOPLENGTH and LOOPEND disagree: the loop ends at frame "
                           "77175 by LOOPLENGTH, at 77000 by LOOPEND\n"})
    EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
}

// The default length matches the two seconds of noise encoded below. EXPECT is used because
// gtest's fatal assertions work only in functions that return void.
LoopTags ReadTags(const std::string& path, int64_t frames = 2 * 44100) {
  LoopTags tags = {};
  EXPECT_EQ(ReadLoopTags(path.c_str(), kRate, frames, &tags), 0);
  return tags;
}

// FFmpeg's own muxers write the tags here, in the spellings that files in the wild use.
TEST_F(LoopTagFileTest, ReadsTheTagsOfEveryContainerInAnyCaseAndSpelling) {
  struct FileCase {
    const char* Name;
    const char* Tags;
    const char* Source;
    int64_t Start, End;
  };
  // The length 900 from start 100 ends at 1000, and the times 0.5 s and 1 s become 22050 and
  // 44100. The Opus case names no end, so its loop runs to the 88200 frames that ReadTags passes.
  const FileCase cases[] = {
      {"lower.ogg", "-metadata:s:a:0 loopstart=100 -metadata:s:a:0 looplength=900", "Vorbis comments", 100,
       1000},
      {"under.flac", "-metadata LOOP_START=200 -metadata Loop_End=700", "Vorbis comments", 200, 700},
      {"time.mp3", "-metadata LOOPSTART=00:00:00.500 -metadata LOOPEND=0:01.000", "ID3 TXXX", 22050, 44100},
      {"opus.opus", "-metadata:s:a:0 LOOPSTART=48000", "Vorbis comments", 48000, 2 * 44100},
  };
  std::vector<uint8_t> wave = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, kRate, 16, MakeNoisePcm16(2 * 44100, 1));
  ASSERT_TRUE(WriteFileBytes("source.wav", wave));
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(RunFfmpeg(std::string("-i source.wav ") + c.Tags + " " + c.Name));
    LoopTags tags = ReadTags(c.Name);
    ASSERT_EQ(tags.Count, 1);
    EXPECT_STREQ(tags.Sources[0].Name, c.Source);
    EXPECT_STREQ(tags.Sources[0].Problem, "");
    EXPECT_EQ(tags.Sources[0].StartFrame, c.Start);
    EXPECT_EQ(tags.Sources[0].EndFrame, c.End);
  }
  EXPECT_EQ(ReadTags("source.wav").Count, 0);
}

// Extra chunks go after the sound data, so the last one given is also the end of the file; the
// cut-short case below relies on that.
std::vector<uint8_t> MakeSampleLoopWave(const std::vector<std::vector<uint8_t>>& extraChunks) {
  std::vector<std::vector<uint8_t>> chunks = {
      MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, kRate, 4, 16, false)),
      MakeChunk("data", MakeNoisePcm16(1000, 2))};
  chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
  return MakeWaveForm("RIFF", chunks);
}

TEST_F(LoopTagFileTest, SampleLoopsAreReadAsFarAsTheChunkAndTheFileHoldThem) {
  // Loops with an inclusive end: the last one lies past the 1000 frames of the sound.
  ASSERT_TRUE(WriteFileBytes(
      "loops.wav",
      MakeSampleLoopWave({MakeChunk("smpl", MakeSmplBody({{10, 99}, {0, 999}, {5, 0xffffffffu}}))})));
  LoopTags tags = ReadTags("loops.wav", 1000);
  ASSERT_EQ(tags.Count, 3);
  EXPECT_STREQ(tags.Sources[0].Name, "WAVE smpl loop 1");
  // The chunk stores the last frame played, so the stored 99 becomes the exclusive end 100, and
  // 999 becomes 1000, which just fits.
  EXPECT_EQ(tags.Sources[0].StartFrame, 10);
  EXPECT_EQ(tags.Sources[0].EndFrame, 100);
  EXPECT_EQ(tags.Sources[1].EndFrame, 1000);
  EXPECT_STREQ(tags.Sources[1].Problem, "");
  // Adding one to 0xffffffff needs 64 bits; in 32 bits the end would wrap to 0 and the message
  // would differ.
  EXPECT_STREQ(tags.Sources[2].Problem, "loop end 4294967296 is past the end (1000 frames)");

  // A count of a million loops with one present, and a chunk cut short by the end of the file.
  ASSERT_TRUE(
      WriteFileBytes("claims.wav", MakeSampleLoopWave({MakeChunk("smpl", MakeSmplBody({{1, 2}}, 1000000))})));
  // The reader goes by the loops the chunk really holds, not by the million it claims.
  EXPECT_EQ(ReadTags("claims.wav", 1000).Count, 1);
  std::vector<uint8_t> cut = MakeSampleLoopWave({MakeChunk("smpl", MakeSmplBody({{1, 2}, {3, 4}}))});
  // The body is 36 header bytes and two loops of 24, 84 in all. Ten bytes fewer leave the first
  // loop whole and 14 bytes of the second, which must then be dropped.
  cut.resize(cut.size() - 10);
  ASSERT_TRUE(WriteFileBytes("cut.wav", cut));
  tags = ReadTags("cut.wav", 1000);
  ASSERT_EQ(tags.Count, 1);
  EXPECT_EQ(tags.Sources[0].EndFrame, 3);
  // A smpl chunk too short for its header names nothing.
  ASSERT_TRUE(WriteFileBytes("short.wav", MakeSampleLoopWave({MakeChunk("smpl", {1, 2, 3})})));
  EXPECT_EQ(ReadTags("short.wav", 1000).Count, 0);
  LoopTags missing = {};
  // A file that cannot be opened gives -1, while a readable one without loops gives 0 and a count
  // of 0.
  EXPECT_EQ(ReadLoopTags("absent.wav", kRate, 1000, &missing), -1);
}

TEST(LoopTagCorpus, EveryDamagedOrOddFileIsReadWithoutHarm) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TAMSUREL_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().string());
    LoopTags tags = {};
    // Damage is no error to the caller: the return value stays 0 and only the count tells what was
    // found.
    EXPECT_EQ(ReadLoopTags(entry.path().c_str(), kRate, 1000, &tags), 0);
    EXPECT_LE(tags.Count, LOOP_TAG_SOURCE_LIMIT);
    files++;
  }
  // An empty corpus directory would otherwise let the test pass without reading anything.
  EXPECT_GT(files, 0);
}

}  // namespace
