// The chunks of a WAVE copy: walked as the loader walks them, to the end of the file, so that a
// RIFF size too small for what follows loses none of them; bytes after the last whole chunk
// past the stated form stay after the copy's form, as they stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/app/working_directory.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

class ExportChunksTest : public LoopDirectoryTest {};

uint32_t GetLittle32At(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The tags of the chunks of a RIFF form, walked within the size it states.
std::vector<std::string> ListChunkTags(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> tags;
  size_t end = 8 + static_cast<size_t>(GetLittle32At(bytes, 4));
  for (size_t at = 12; at + 8 <= end && end <= bytes.size();) {
    tags.emplace_back(bytes.begin() + static_cast<int64_t>(at), bytes.begin() + static_cast<int64_t>(at + 4));
    uint32_t size = GetLittle32At(bytes, at + 4);
    at += 8 + size + (size & 1);
  }
  return tags;
}

}  // namespace

TEST_F(ExportChunksTest, EveryChunkIsCopiedWhateverTheRiffSizeSays) {
  const std::vector<uint8_t> format = MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false);
  const std::vector<uint8_t> cue = {1,   0,   0, 0, 1, 0, 0, 0, 0, 0, 0,    0, 'd', 'a',
                                    't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0,   0};
  const std::vector<uint8_t> list = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0, 0};
  const std::vector<uint8_t> form =
      MakeWaveForm("RIFF", {MakeChunk("fmt ", format), MakeChunk("data", MakeNoisePcm16(4410, 9)),
                            MakeChunk("cue ", cue), MakeChunk("LIST", list)});
  // An ID3v1 tag as some taggers append it: 128 bytes that are no chunk.
  std::vector<uint8_t> id3v1 = {'T', 'A', 'G'};
  id3v1.resize(128, 'x');
  const struct {
    const char* Name;
    int64_t RiffSize;  // -1: the true one
    bool Tail;
  } cases[] = {
      {"a true RIFF size", -1, false},
      {"RIFF size 20: only part of fmt inside", 20, false},
      {"RIFF size 4: no chunk inside", 4, false},
      {"a true RIFF size and an ID3v1 tag after the form", -1, true},
      {"RIFF size 20 and an ID3v1 tag after the chunks", 20, true},
  };
  WriteLoopSectionFile("0 0 10\n0 0 50\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes = form;
    if (c.RiffSize >= 0)
      for (int i = 0; i < 4; i++)
        bytes[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(c.RiffSize >> (8 * i));
    if (c.Tail) bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
    ASSERT_TRUE(WriteFileBytes("in.wav", bytes));
    ToolRun run = RunLoopToolBinary("export in.wav --force -o out.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<uint8_t> copy = ReadFileBytes("out.wav");
    EXPECT_EQ(ListChunkTags(copy),
              (std::vector<std::string>{"fmt ", "data", "cue ", "LIST", "smpl", "id3 "}));
    size_t formEnd = 8 + static_cast<size_t>(GetLittle32At(copy, 4));
    ASSERT_LE(formEnd, copy.size());
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + static_cast<int64_t>(formEnd), copy.end()),
              c.Tail ? id3v1 : std::vector<uint8_t>{});
    EXPECT_TRUE(HaveSameAudio("in.wav", "out.wav"));
  }
}
