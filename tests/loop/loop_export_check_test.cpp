// The check an export makes of its copy before the copy takes its place: read back through the
// store, the copy must hold the file's frames, as many and byte for byte, in the same format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/commands/internal/export_check.h"
#include "tools/loop/tags/loop_export.h"

namespace {

// Runs CheckExportedCopy on hand-built WAVE files, setting each against one original that stays
// loaded until the last case is done. The original holds 1000 frames of 16-bit stereo noise, and
// the copies depart from it in one respect at a time: the chunks around the audio, a sample, the
// length, the rate or the whole contents. A copy that passes gives 0; a refused one gives -1 and
// leaves the reason in the caller's buffer.
class ExportCheckTest : public LoopDirectoryTest {};

std::vector<uint8_t> MakeStereoWave(uint32_t rate, const std::vector<uint8_t>& pcm,
                                    const std::vector<std::vector<uint8_t>>& extra = {}) {
  std::vector<std::vector<uint8_t>> chunks = {
      MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, rate, 4, 16, false))};
  // Extra chunks go between fmt and data, so they move the audio to another offset in the file.
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back(MakeChunk("data", pcm));
  return MakeWaveForm("RIFF", chunks);
}

}  // namespace

TEST_F(ExportCheckTest, CopyMustReadBackAsTheFilesFrames) {
  const std::vector<uint8_t> pcm = MakeNoisePcm16(1000, 11);
  ASSERT_TRUE(WriteFileBytes("file.wav", MakeStereoWave(44100, pcm)));
  std::vector<uint8_t> changed = pcm;
  // A frame takes four bytes, so byte 2001 is the high byte of the first channel's sample in frame
  // 500.
  changed[500 * 4 + 1] ^= 0x40;
  std::vector<uint8_t> shorter(pcm.begin(), pcm.end() - 4);
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Problem;  // empty for a copy that passes
  } cases[] = {
      {"other chunks around the same frames",
       MakeStereoWave(44100, pcm, {MakeChunk("LIST", {'I', 'N', 'F', 'O'})}), ""},
      {"one sample changed", MakeStereoWave(44100, changed),
       "the copy's audio differs from the file's from frame 500 on"},
      {"a frame short", MakeStereoWave(44100, shorter), "the copy reads back as 999 frames, not 1000"},
      {"another rate", MakeStereoWave(48000, pcm), "the copy reads back in another sample format"},
      {"no sound at all",
       {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
       "the copy cannot be read back: "},
  };
  SampleStoreHandle handle = LoadSampleStore("file.wav");
  const SampleStore* original = GetSampleStore(handle);
  ASSERT_NE(original, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(WriteFileBytes("copy.wav", c.Bytes));
    char problem[LOOP_EXPORT_PROBLEM_BYTES] = "";
    int checked = CheckExportedCopy(original, "copy.wav", problem);
    EXPECT_EQ(checked, c.Problem[0] == '\0' ? 0 : -1);
    // Only as much text as the table gives is compared, so a further reason may follow "cannot be
    // read back: ".
    EXPECT_EQ(std::string(problem).substr(0, std::strlen(c.Problem)), c.Problem) << problem;
  }
  ReleaseSampleStore(handle);
}
