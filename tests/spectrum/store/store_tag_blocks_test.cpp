// Tag blocks FFmpeg is spared: the ID3v2 tags before a file's audio and a FLAC stream's
// comment and picture blocks never reach FFmpeg's dictionary of tags, and the store still
// holds what the `ffmpeg` command, reading every tag, decodes from the tagged file.
#include <cstdio>

#include "spectrum/store/internal/ffmpeg_input.h"
#include "spectrum/store/internal/ffmpeg_library.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/tag_block_writer.h"

namespace {

constexpr int kTags = 3000, kRate = 44100;

// Two seconds of a tone encoded with `options`, made once per name.
std::vector<uint8_t> EncodedTone(const char* name, const char* options) {
  std::string path = StoreFixturePath(std::string("plain-") + name);
  if (!std::filesystem::exists(path)) {
    EXPECT_TRUE(RunFfmpeg(std::string("-f lavfi -i sine=f=440:d=2:r=44100 ") + options + " '" + path + "'"));
  }
  return ReadFileBytes(path);
}

std::vector<uint8_t> StereoFlac() { return EncodedTone("stereo.flac", "-ac 2 -c:a flac"); }
// FFmpeg writes the layout 2.1 into the comments as WAVEFORMATEXTENSIBLE_CHANNEL_MASK, which
// its FLAC demuxer would read back.
std::vector<uint8_t> MaskedFlac() {
  return EncodedTone("masked.flac", "-af 'pan=2.1|c0=c0|c1=0.5*c0|c2=0.25*c0' -c:a flac");
}
// FFmpeg puts an ID3v2.4 tag of its own before the frames.
std::vector<uint8_t> Mp3() { return EncodedTone("tone.mp3", "-ac 2 -c:a libmp3lame -b:a 128k"); }

struct TaggedCase {
  const char* Name;
  std::vector<uint8_t> (*Make)();
  const char* ReferenceDecoder;
  bool Spared;  // FFmpeg reads none of the tags
};

const TaggedCase kTaggedCases[] = {
    {"flac-comments-picture.flac", [] { return AddFlacTagBlocks(StereoFlac(), kTags, true); }, "", true},
    {"flac-channel-mask.flac", [] { return AddFlacTagBlocks(MaskedFlac(), kTags, false); }, "", true},
    {"id3-flac.flac", [] { return AddId3Tag(AddFlacTagBlocks(StereoFlac(), kTags, false), kTags, 3, 0); }, "",
     true},
    {"id3v3-extended.mp3", [] { return AddId3Tag(Mp3(), kTags, 3, 0x40); }, "-c:a mp3float", true},
    {"id3v4-footer.mp3", [] { return AddId3Tag(Mp3(), kTags, 4, 0x10); }, "-c:a mp3float", true},
    // A footer after an extended header is passed over only if FFmpeg finds that header sound.
    {"id3v4-extended-footer.mp3", [] { return AddId3Tag(Mp3(), kTags, 4, 0x50); }, "-c:a mp3float", false},
};

std::string WriteTaggedCase(const TaggedCase& c) {
  std::string path = StoreFixturePath(c.Name);
  std::vector<uint8_t> bytes = c.Make();
  EXPECT_FALSE(bytes.empty());
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

TEST(StoreTagBlocks, FfmpegFindsNoneOfTheTagsItIsSpared) {
  for (const TaggedCase& c : kTaggedCases) {
    SCOPED_TRACE(c.Name);
    std::string path = WriteTaggedCase(c);
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    StoreSource source = {file, static_cast<int64_t>(std::filesystem::file_size(path)), nullptr};
    const char* reason = "";
    AVFormatContext* format = nullptr;
    ASSERT_EQ(PrepareFfmpegForFile(source.FileBytes, &reason), 0) << reason;
    ASSERT_EQ(OpenFfmpegInput(&source, &format), 0);
    // No entry at all, so not even the dictionary was made; the picture makes no stream.
    EXPECT_EQ(format->metadata == nullptr, c.Spared);
    EXPECT_EQ(format->nb_streams, 1u);
    CloseFfmpegInput(&format);
    fclose(file);
  }
}

// In one pass and in segments of a tenth of a second, which seek in what FFmpeg is shown.
TEST(StoreTagBlocks, SparedTagsChangeNoSample) {
  for (const TaggedCase& c : kTaggedCases) {
    std::string path = WriteTaggedCase(c);
    std::vector<int16_t> reference = DecodeWithFfmpeg(path, c.ReferenceDecoder);
    ASSERT_GT(reference.size(), 10000u) << c.Name;
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(threads) + " threads");
      ScopedStoreTuning tuning;
      GetStoreConfig()->DecoderThreads = threads;
      GetStoreTestHooks()->SegmentMinFrames = kRate / 10;
      GetStoreTestHooks()->SegmentLeadInFrames = kRate / 10;
      SampleStoreHandle handle = LoadSampleStore(path.c_str());
      ASSERT_GE(handle, 0);
      if (threads > 1) {
        EXPECT_GT(GetStoreCounters()->SegmentCount, 1);
      }
      EXPECT_TRUE(StoreSamples16(GetSampleStore(handle)) == reference);
      ReleaseSampleStore(handle);
    }
  }
}

}  // namespace
