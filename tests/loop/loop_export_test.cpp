// export and import through the tool: the tags written into a copy of every container, read
// back by FFmpeg's reader and by the tool's own, the audio copied untouched, and the loop file
// given back by import; and the copy's refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/loop/loop_file.h"
#include "spectrum/store/sample_store.h"
#include "tests/app/working_directory.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/tags/loop_tags.h"

namespace {

// Runs the built tool's export and import on sound files made in the test's directory and checks
// what they leave there. One parameterised test takes each container through a full round: export
// tags a copy from the loop file, two readers look at the tags, import turns them back into a loop
// file, and a second export starts from the copy. The other tests build particular inputs and
// check what is kept, replaced or refused. The loop file has to be written before export runs,
// since its times set the tags. Exit status 1 marks a source that cannot be copied, 2 an output
// name that is refused.
struct ExportCase {
  const char* Extension;
  uint32_t Rate;                     // the store's rate: Opus always decodes at 48 kHz
  std::vector<const char*> Sources;  // what the tool's reader finds in the copy
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.Extension; }

// The order of the sources counts, because the test compares them by index: a WAVE copy carries
// its loop twice, and the id3 chunk is reported before the smpl loop.
const ExportCase kExportCases[] = {
    {"wav", 44100, {"WAVE id3 chunk", "WAVE smpl loop 1"}},
    {"ogg", 44100, {"Vorbis comments"}},
    {"opus", 48000, {"Vorbis comments"}},
    {"flac", 44100, {"Vorbis comments"}},
    {"mp3", 44100, {"ID3 TXXX"}},
};

class LoopToolTest : public LoopDirectoryTest {};

// The parameter is added in a class of its own, so that tests on LoopToolTest run once and not
// once for each container.
class LoopExportTest : public LoopToolTest, public ::testing::WithParamInterface<ExportCase> {};

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST_P(LoopExportTest, CopyCarriesTheLoopThatBothReadersSeeAndTheSameAudio) {
  const ExportCase& c = GetParam();
  std::string in = std::string("in.") + c.Extension;
  std::string out = std::string("out.") + c.Extension;
  ASSERT_TRUE(WriteEncodedNoise(in));
  // Held until the export is done, to show that the source was left byte for byte as it was.
  std::vector<uint8_t> original = ReadFileBytes(in);
  // 0.25 s to 1.75 s: frames a whole number of milliseconds apart at both rates.
  WriteLoopSectionFile("0 0 250\n0 1 750\n");
  ToolRun run = RunLoopToolBinary("export " + in + " -o " + out);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // At 44100 Hz this is frame 11025 and 66150 frames, so the loop ends at 77175; at 48000 Hz it is
  // 12000 and 72000, ending at 84000.
  const int64_t start = c.Rate / 4, length = c.Rate * 3 / 2;

  std::map<std::string, std::string> probed = ProbeTags(out);
  // A tag that is missing from the map reads as an empty string here, so it fails the comparison
  // and does not stop the test.
  EXPECT_EQ(probed["LOOPSTART"], std::to_string(start));
  EXPECT_EQ(probed["LOOPLENGTH"], std::to_string(length));

  SampleStoreHandle handle = LoadSampleStore(out.c_str());
  const SampleStore* store = GetSampleStore(handle);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->SampleRate, c.Rate);
  LoopTags tags;
  // The reader is given the rate and frame count of the decoded copy, so the store has to stay
  // loaded until this call returns.
  ASSERT_EQ(ReadLoopTags(out.c_str(), store->SampleRate, store->FrameCount, &tags), 0);
  ReleaseSampleStore(handle);
  // This has to stop the test on a mismatch, because the loop below uses the same index into both
  // lists.
  ASSERT_EQ(tags.Count, int(c.Sources.size()));
  for (int i = 0; i < tags.Count; i++) {
    SCOPED_TRACE(tags.Sources[i].Name);
    EXPECT_STREQ(tags.Sources[i].Name, c.Sources[size_t(i)]);
    EXPECT_STREQ(tags.Sources[i].Problem, "");
    EXPECT_EQ(tags.Sources[i].StartFrame, start);
    // EndFrame is the first frame after the loop, hence start plus length with nothing taken off.
    EXPECT_EQ(tags.Sources[i].EndFrame, start + length);
  }

  EXPECT_TRUE(HaveSameAudio(in, out));
  EXPECT_EQ(ReadFileBytes(in), original);
  // The full listing also shows that export left no temporary file beside the copy.
  EXPECT_EQ(ListWorkingDirectory(), (std::vector<std::string>{in, out, LOOP_SECTION_FILE_NAME}));

  // Imported from the copy, the loop file comes back as it was; the one it replaces is kept.
  WriteLoopSectionFile("0 0 1\n0 0 2\n");
  run = RunLoopToolBinary("import " + out);
  ASSERT_EQ(run.Status, 0) << run.Err;
  // At 44100 Hz the last line reads "frames 11025 77175". The placeholder loop written just before
  // differs from this, so an import that wrote nothing would be noticed.
  EXPECT_EQ(ReadText(LOOP_SECTION_FILE_NAME), "0 0 250\n0 1 750\nframes " + std::to_string(start) + " " +
                                                  std::to_string(start + length) + "\n");
  EXPECT_EQ(ReadText(LOOP_SECTION_FILE_NAME ".bak"), "0 0 1\n0 0 2\n");
  EXPECT_NE(run.Out.find("loop start: frame " + std::to_string(start) +
                         " -> 250 ms (0:00.250) and the frames pair, exact"),
            std::string::npos)
      << run.Out;

  // A copy of the copy replaces the old loop tags rather than adding to them.
  WriteLoopSectionFile("0 0 500\n0 1 0\n");
  // The new loop runs from 500 ms to 1000 ms, so its start and its length are both half the rate,
  // 22050 at 44100 Hz. Neither equals the value already in the copy, so an old tag left in place
  // would show.
  run = RunLoopToolBinary("export " + out + " -o again." + std::string(c.Extension));
  ASSERT_EQ(run.Status, 0) << run.Err;
  probed = ProbeTags(std::string("again.") + c.Extension);
  EXPECT_EQ(probed["LOOPSTART"], std::to_string(c.Rate / 2));
  EXPECT_EQ(probed["LOOPLENGTH"], std::to_string(c.Rate / 2));
  EXPECT_TRUE(HaveSameAudio(in, std::string("again.") + c.Extension));
}

// The extension becomes the last part of each test's name, so a single container can be picked
// with a filter; such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Containers, LoopExportTest, ::testing::ValuesIn(kExportCases),
                         [](const ::testing::TestParamInfo<ExportCase>& info) {
                           return info.param.Extension;
                         });

TEST_F(LoopToolTest, ExportReplacesAnExistingCopyOnlyWhenForced) {
  ASSERT_TRUE(WriteEncodedNoise("in.wav"));
  ASSERT_TRUE(WriteFileBytes("out.wav", {'o', 'l', 'd'}));
  WriteLoopSectionFile("0 0 250\n0 1 750\n");
  ToolRun run = RunLoopToolBinary("export in.wav -o out.wav");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "tamsurel-loop: out.wav exists; --force replaces it\n");
  // The refusal must come before the old file is touched, so its three bytes are still there.
  EXPECT_EQ(ReadFileBytes("out.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  run = RunLoopToolBinary("export in.wav --force -o out.wav");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(HaveSameAudio("in.wav", "out.wav"));
  // Not even --force lets the copy take the place of the file it copies.
  std::vector<uint8_t> original = ReadFileBytes("in.wav");
  // The "./" spells the same file in another way, so comparing the two names as text would not be
  // enough to catch it.
  run = RunLoopToolBinary("export in.wav -o ./in.wav --force");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(ReadFileBytes("in.wav"), original);
  // A link to nothing holds the name as well: refused at once, replaced only with --force.
  ASSERT_EQ(symlink("gone.wav", "dangling.wav"), 0);
  run = RunLoopToolBinary("export in.wav -o dangling.wav");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "tamsurel-loop: dangling.wav is a symbolic link to nothing; --force replaces it\n");
  EXPECT_EQ(run.Out, "");
  run = RunLoopToolBinary("export in.wav -o dangling.wav --force");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(HaveSameAudio("in.wav", "dangling.wav"));
  // gone.wav is not in the list: the forced export replaced the link itself and did not write
  // through it to the name it pointed to.
  EXPECT_EQ(ListWorkingDirectory(),
            (std::vector<std::string>{"dangling.wav", "in.wav", "out.wav", LOOP_SECTION_FILE_NAME}));
}

TEST_F(LoopToolTest, WaveCopyKeepsEveryOtherChunkAndReplacesTheSampleLoops) {
  std::vector<uint8_t> format = MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false);
  std::vector<uint8_t> data = MakeNoisePcm16(44100, 3);
  std::vector<uint8_t> odd = {'n', 'o', 't', 'e', '!'};
  std::vector<uint8_t> samplerData = {9, 8, 7};
  // Two old loops and three bytes of sampler data: the loops must give way to the single new one,
  // while the data after them must survive.
  std::vector<uint8_t> oldSmpl = MakeSmplBody({{10, 20}, {30, 40}}, -1, samplerData);
  ASSERT_TRUE(
      WriteFileBytes("in.wav", MakeWaveForm("RIFF", {MakeChunk("fmt ", format), MakeChunk("smpl", oldSmpl),
                                                     MakeChunk("data", data), MakeChunk("zyx1", odd)})));
  WriteLoopSectionFile("0 0 100\n0 0 600\n");
  ToolRun run = RunLoopToolBinary("export in.wav -o out.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // fmt, one new loop where the old smpl stood (its sampler fields and data kept), data and the
  // odd chunk as they were, then the id3 chunk.
  std::vector<uint8_t> expected = MakeWaveForm(
      "RIFF", {MakeChunk("fmt ", format), MakeChunk("smpl", MakeSmplBody({{4410, 26459}}, -1, samplerData)),
               MakeChunk("data", data), MakeChunk("zyx1", odd)});
  std::vector<uint8_t> bytes = ReadFileBytes("out.wav");
  // Makes sure that the bytes read below exist, including the header of the id3 chunk that follows
  // the expected part.
  ASSERT_GT(bytes.size(), expected.size() + 8);
  // The RIFF size counts everything after its own eight-byte header, so it has to include the
  // added id3 chunk.
  EXPECT_EQ(uint32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24), bytes.size() - 8);
  // The first eight bytes are passed over because the expected form has no id3 chunk and so states
  // a smaller size. In the smpl chunk the end is the last frame played: 600 ms is frame 26460,
  // stored as 26459.
  EXPECT_TRUE(std::equal(expected.begin() + 8, expected.end(), bytes.begin() + 8));
  EXPECT_EQ(
      std::string(bytes.begin() + int64_t(expected.size()), bytes.begin() + int64_t(expected.size() + 4)),
      "id3 ");
}

// An ID3v2.4 frame with a syncsafe size.
std::vector<uint8_t> MakeId3Frame(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame(id, id + 4);
  // Each size byte carries seven bits, highest first, with its top bit clear: a body of 200 bytes
  // is written as 0, 0, 1, 72.
  for (int shift = 21; shift >= 0; shift -= 7)
    frame.push_back(static_cast<uint8_t>((body.size() >> shift) & 0x7f));
  frame.insert(frame.end(), {0, 0});
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// The size in the header leaves out the ten header bytes themselves. Flag 0x80 marks the tag as
// unsynchronised without changing the frames, which is enough for the refusal tested below.
std::vector<uint8_t> MakeId3Tag(const std::vector<std::vector<uint8_t>>& frames, uint8_t flags = 0) {
  std::vector<uint8_t> all;
  for (const auto& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
  std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, flags};
  for (int shift = 21; shift >= 0; shift -= 7)
    tag.push_back(static_cast<uint8_t>((all.size() >> shift) & 0x7f));
  tag.insert(tag.end(), all.begin(), all.end());
  return tag;
}

TEST_F(LoopToolTest, WaveId3ChunkKeepsItsOtherFramesAndLosesItsOldLoop) {
  std::vector<uint8_t> format = MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false);
  std::vector<uint8_t> data = MakeNoisePcm16(44100, 4);
  // A title, and an old loop start whose name is in UTF-16 with a byte-order mark.
  std::vector<uint8_t> title = MakeId3Frame("TIT2", {3, 'S', 'o', 'n', 'g'});
  // The body is the encoding byte 1, a byte-order mark, the name in little-endian pairs, a zero
  // pair that ends it, then a second mark and the value "7".
  std::vector<uint8_t> oldLoop =
      MakeId3Frame("TXXX", {1, 0xff, 0xfe, 'L', 0, 'O', 0, 'O', 0, 'P',  0,    'S', 0, 'T',
                            0, 'A',  0,    'R', 0, 'T', 0, 0,   0, 0xff, 0xfe, '7', 0});
  ASSERT_TRUE(
      WriteFileBytes("in.wav", MakeWaveForm("RIFF", {MakeChunk("fmt ", format), MakeChunk("data", data),
                                                     MakeChunk("id3 ", MakeId3Tag({title, oldLoop}))})));
  LoopTags tags;
  ASSERT_EQ(ReadLoopTags("in.wav", 44100, 44100, &tags), 0);
  // The old loop must be seen in the source first; otherwise its absence from the copy would prove
  // nothing.
  ASSERT_EQ(tags.Count, 1);
  EXPECT_EQ(tags.Sources[0].StartFrame, 7);
  WriteLoopSectionFile("0 0 100\n0 0 600\n");
  ToolRun run = RunLoopToolBinary("export in.wav -o out.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::map<std::string, std::string> probed = ProbeTags("out.wav");
  // The whole map is compared, so a leftover or doubled tag under another name fails too. 100 ms
  // is frame 4410 and 600 ms frame 26460, which gives the length 22050.
  EXPECT_EQ(probed, (std::map<std::string, std::string>{
                        {"title", "Song"}, {"LOOPSTART", "4410"}, {"LOOPLENGTH", "22050"}}));

  // An unsynchronised tag cannot be edited frame by frame: the copy is refused, nothing is left.
  ASSERT_TRUE(WriteFileBytes("unsynchronised.wav",
                             MakeWaveForm("RIFF", {MakeChunk("fmt ", format), MakeChunk("data", data),
                                                   MakeChunk("id3 ", MakeId3Tag({title}, 0x80))})));
  run = RunLoopToolBinary("export unsynchronised.wav -o refused.wav");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "tamsurel-loop: unsynchronised.wav: its id3 chunk is no ID3v2.3 or 2.4 tag that can be edited\n");
  EXPECT_EQ(ListWorkingDirectory(),
            (std::vector<std::string>{"in.wav", "out.wav", LOOP_SECTION_FILE_NAME, "unsynchronised.wav"}));
}

TEST_F(LoopToolTest, ExportRefusesWhatItCannotCopyWhole) {
  ASSERT_TRUE(WriteEncodedNoise("in.wav"));
  std::vector<uint8_t> cut = ReadFileBytes("in.wav");
  // Cuts into the audio at the end of the file while the data chunk's header still states the full
  // size.
  cut.resize(cut.size() - 1001);
  ASSERT_TRUE(WriteFileBytes("cut.wav", cut));
  // Forces the RF64 header, which a file this small would not otherwise need.
  ASSERT_TRUE(RunFfmpeg("-i in.wav -c:a pcm_s16le -rf64 always big.wav"));
  ASSERT_TRUE(RunFfmpeg("-i in.wav in.aiff"));
  WriteLoopSectionFile("0 0 250\n0 1 750\n");
  const struct {
    const char* Name;
    const char* Message;
  } cases[] = {
      {"cut.wav", "cut.wav: damaged: chunk \"data\" runs past the end of the file"},
      {"big.wav", "big.wav: an RF64 file: its chunks cannot take a 32-bit RIFF size"},
      {"in.aiff", "in.aiff: is no Ogg, FLAC, MP3 or WAVE file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ToolRun run = RunLoopToolBinary(std::string("export ") + c.Name + " -o out.wav");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, std::string("tamsurel-loop: ") + c.Message + "\n");
  }
  // out.wav is not in the list, so none of the three refusals left a partial copy.
  EXPECT_EQ(ListWorkingDirectory(),
            (std::vector<std::string>{"big.wav", "cut.wav", "in.aiff", "in.wav", LOOP_SECTION_FILE_NAME}));
}

TEST_F(LoopToolTest, CoverPicturesStayInTheCopy) {
  ASSERT_TRUE(WriteEncodedNoise("source.wav"));
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=red:size=16x16 -frames:v 1 cover.png"));
  WriteLoopSectionFile("0 0 250\n0 1 750\n");
  for (const char* name : {"art.flac", "art.mp3"}) {
    SCOPED_TRACE(name);
    // The picture is stored without being encoded again, and taken out below in the same way, so
    // the PNG files can be compared byte for byte.
    ASSERT_TRUE(RunFfmpeg(
        std::string("-i source.wav -i cover.png -map 0 -map 1 -c:v copy -disposition:v attached_pic ") +
        name));
    ToolRun run = RunLoopToolBinary(std::string("export ") + name + " -o copy-" + name);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_TRUE(RunFfmpeg(std::string("-i copy-") + name + " -map 0:v -c copy -f image2 copy-cover.png"));
    EXPECT_EQ(ReadFileBytes("copy-cover.png"), ReadFileBytes("cover.png"));
    EXPECT_TRUE(HaveSameAudio(name, std::string("copy-") + name));
  }
}

}  // namespace
