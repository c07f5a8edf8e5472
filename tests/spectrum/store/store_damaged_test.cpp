// Damaged, hostile and unreadable files: -1 or the frames really present, nothing else.
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "spectrum/store/store_decoder.h"
#include "spectrum/store/store_fixtures.h"

namespace {

std::vector<uint8_t> Format16Stereo() { return MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, true); }

std::vector<uint8_t> Bytes(size_t count, uint8_t first = 0) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; i++) bytes[i] = uint8_t(first + i);
  return bytes;
}

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// Headers that lie: the frames present are kept, no claimed size is allocated or read.
TEST(StoreDamaged, SizesPastTheEndKeepTheFramesPresent) {
  std::vector<uint8_t> ds64(28, 0);
  ds64[15] = 0x40;  // data size 2^62 bytes
  struct {
    const char* Name;
    std::vector<uint8_t> File;
    int64_t Frames;
  } cases[] = {
      {"data chunk longer than the file", MakeWaveForm("RIFF", {MakeChunk("fmt ", Format16Stereo()),
                                                                MakeChunk("data", Bytes(41), 4000)}), 10},
      {"data chunk claims 4 GB", MakeWaveForm("RIFF", {MakeChunk("fmt ", Format16Stereo()),
                                                       MakeChunk("data", Bytes(400), 0xFFFFFFFF)}), 100},
      {"RF64 claims 2^62 bytes", MakeWaveForm("RF64", {MakeChunk("ds64", ds64), MakeChunk("fmt ", Format16Stereo()),
                                                      MakeChunk("data", Bytes(40), 0xFFFFFFFF)}), 10},
      // The WAVE reader declines a zero block size; FFmpeg reads the frames by their bits.
      {"zero block size", MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(1, 2, 44100, 0, 16, false)),
                                                MakeChunk("data", Bytes(40))}), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SampleStoreHandle handle = LoadStoreFromBytes(c.File);
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->FrameCount, c.Frames);
    EXPECT_EQ(StoreSampleBytes(store), Bytes(size_t(c.Frames) * 4));
    ReleaseSampleStore(handle);
  }
}

// Files no decoder can make a store of.
TEST(StoreDamaged, UnusableFilesGiveMinusOne) {
  struct {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"zero bytes", {}},
      {"text with a .wav name", TextBytes("0 1 0\n0 5 250\nloop section, a text file\n")},
      {"chunk size points past the end", MakeWaveForm("RIFF", {MakeChunk("LIST", Bytes(8), 0x7FFFFFF0),
                                                              MakeChunk("fmt ", Format16Stereo()),
                                                              MakeChunk("data", Bytes(40))})},
      {"zero channels", MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(1, 0, 44100, 4, 16, true)),
                                              MakeChunk("data", Bytes(40))})},
      {"fmt chunk of 14 bytes", MakeWaveForm("RIFF", {MakeChunk("fmt ", Bytes(14)), MakeChunk("data", Bytes(40))})},
      {"no data chunk", MakeWaveForm("RIFF", {MakeChunk("fmt ", Format16Stereo())})},
      {"header cut inside fmt", Prefix(MakeWaveBytes(1, 2, 44100, 16, Bytes(40)), 26)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LoadStoreFromBytes(c.File), -1);
  }
  for (const char* name : {"notes.txt", "notes.ogg", "notes.mp3"})
    EXPECT_EQ(LoadStoreFromBytes(TextBytes("0 1 0 0 5 250\n"), name), -1) << name;
}

// A LIST chunk in a file the WAVE reader declines (no data chunk in reach) goes on to FFmpeg,
// whose WAVE demuxer allocates and zeroes each INFO entry at its claimed size: here 1.9 GB.
TEST(StoreDamaged, ClaimedChunkSizesAllocateNothingOfThatSize) {
  std::vector<uint8_t> info = TextBytes("INFOISFT");
  std::vector<uint8_t> entries = TextBytes("Lavf59.27.100_datar\x03ppp");
  entries[13] = 0;
  info.insert(info.end(), {14, 0, 0, 0});
  info.insert(info.end(), entries.begin(), entries.end());
  std::vector<uint8_t> file = MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(1, 1, 44100, 1, 8, false)),
                                                    MakeChunk("LIST", info, 0xFFFFFFE4)});
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(LoadStoreFromBytes(file), -1);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes of peak resident size added";
}

// Paths that name nothing readable as a sound file.
TEST(StoreDamaged, UnreadablePathsGiveMinusOne) {
  std::string dir = StoreFixturePath("a-directory.wav");
  std::filesystem::create_directories(dir);
  EXPECT_EQ(LoadSampleStore(dir.c_str()), -1);
  EXPECT_EQ(LoadSampleStore(StoreFixturePath("missing.wav").c_str()), -1);
  EXPECT_EQ(LoadSampleStore(("/" + std::string(5000, 'x')).c_str()), -1);
  EXPECT_EQ(LoadSampleStore(""), -1);
  EXPECT_EQ(LoadSampleStore(nullptr), -1);
  EXPECT_EQ(LoadSampleStore("/dev/zero"), -1);
  std::string fifo = StoreFixturePath("a-pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadSampleStore(fifo.c_str()), -1);
}

// A store larger than memory allows gives -1 rather than a partial store.
TEST(StoreDamaged, OutOfMemoryGivesMinusOne) {
  int64_t saved = SampleStoreByteLimit;
  SampleStoreByteLimit = 1000;
  SampleStoreHandle handle = LoadStoreFromBytes(MakeWaveBytes(1, 2, 44100, 16, Bytes(4000)));
  SampleStoreByteLimit = saved;
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(ReleaseSampleStore(LoadStoreFromBytes(MakeWaveBytes(1, 2, 44100, 16, Bytes(4000)))), 0);
}

}  // namespace
