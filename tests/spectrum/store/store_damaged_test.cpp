// Damaged, hostile and unreadable files: -1 or the frames really present, nothing else.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/testing/testing.h"
#include "tests/spectrum/store/store_fixtures.h"

namespace {

std::vector<uint8_t> Format16Stereo() { return MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, true); }

std::vector<uint8_t> Bytes(size_t count, uint8_t first = 0) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; i++) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// Headers that lie: the frames present are kept, no claimed size is allocated or read.
TEST(StoreDamaged, SizesPastTheEndKeepTheFramesPresent) {
  struct {
    const char* Name;
    std::vector<uint8_t> File;
    int64_t Frames;
  } cases[] = {
      {"data chunk longer than the file",
       MakeWaveForm("RIFF", {MakeChunk("fmt ", Format16Stereo()), MakeChunk("data", Bytes(41), 4000)}), 10},
      {"data chunk claims 4 GB",
       MakeWaveForm("RIFF", {MakeChunk("fmt ", Format16Stereo()), MakeChunk("data", Bytes(400), 0xFFFFFFFF)}),
       100},
      {"RF64 claims 2^62 bytes",
       MakeWaveForm("RF64", {MakeDs64Chunk(static_cast<uint64_t>(1) << 62),
                             MakeChunk("fmt ", Format16Stereo()), MakeChunk("data", Bytes(40), 0xFFFFFFFF)}),
       10},
      // The WAVE reader declines a zero block size; FFmpeg reads the frames by their bits.
      {"zero block size",
       MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(1, 2, 44100, 0, 16, false)),
                             MakeChunk("data", Bytes(40))}),
       10},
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

// The first `count` bytes (all, when fewer) of a seed file of the fuzz corpus.
std::vector<uint8_t> CorpusPrefix(const std::string& name, size_t count) {
  std::vector<uint8_t> bytes = ReadFileBytes(CorpusPath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return Prefix(bytes, std::min(count, bytes.size()));
}

// Files no decoder can make a store of, and the reason the load gives: a file that begins
// like a sound file is damaged, anything else has no decoder.
TEST(StoreDamaged, UnusableFilesGiveMinusOneAndSayWhy) {
  struct {
    const char* Name;
    std::vector<uint8_t> File;
    StoreLoadFailure Failure;
  } cases[] = {
      {"zero bytes", {}, STORE_LOAD_EMPTY},
      {"text with a .wav name", TextBytes("0 1 0\n0 5 250\nloop section, a text file\n"),
       STORE_LOAD_NO_DECODER},
      {"a PNG picture", TextBytes("\x89PNG\r\n\x1a\nIHDR"), STORE_LOAD_NO_DECODER},
      {"chunk size points past the end",
       MakeWaveForm("RIFF", {MakeChunk("LIST", Bytes(8), 0x7FFFFFF0), MakeChunk("fmt ", Format16Stereo()),
                             MakeChunk("data", Bytes(40))}),
       STORE_LOAD_DAMAGED},
      {"zero channels",
       MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(1, 0, 44100, 4, 16, true)),
                             MakeChunk("data", Bytes(40))}),
       STORE_LOAD_DAMAGED},
      // Its format tag reads 256, an encoding no decoder knows.
      {"fmt chunk of 14 bytes",
       MakeWaveForm("RIFF", {MakeChunk("fmt ", Bytes(14)), MakeChunk("data", Bytes(40))}),
       STORE_LOAD_NO_DECODER},
      {"no data chunk", MakeWaveForm("RIFF", {MakeChunk("fmt ", Format16Stereo())}), STORE_LOAD_DAMAGED},
      {"header cut inside fmt", Prefix(MakeWaveBytes(1, 2, 44100, 16, Bytes(40)), 26), STORE_LOAD_DAMAGED},
      {"Ogg Vorbis cut in its headers", CorpusPrefix("seed-vorbis.ogg", 2000), STORE_LOAD_DAMAGED},
      {"Ogg Opus cut in its headers", CorpusPrefix("seed-opus.opus", 100), STORE_LOAD_DAMAGED},
      {"FLAC cut in its metadata", CorpusPrefix("seed-flac.flac", 200), STORE_LOAD_DAMAGED},
      {"MP3 cut in its tag", CorpusPrefix("seed-mp3.mp3", 100), STORE_LOAD_DAMAGED},
      {"AIFF cut in its header", CorpusPrefix("seed-s16.aiff", 40), STORE_LOAD_DAMAGED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LoadStoreFromBytes(c.File), -1);
    EXPECT_EQ(GetLastLoadFailure(), c.Failure);
  }
  for (const char* name : {"notes.txt", "notes.ogg", "notes.mp3"}) {
    EXPECT_EQ(LoadStoreFromBytes(TextBytes("0 1 0 0 5 250\n"), name), -1) << name;
    EXPECT_EQ(GetLastLoadFailure(), STORE_LOAD_NO_DECODER) << name;
  }
  ASSERT_EQ(ReleaseSampleStore(LoadStoreFromBytes(MakeWaveBytes(1, 2, 44100, 16, Bytes(400)))), 0);
  EXPECT_EQ(GetLastLoadFailure(), STORE_LOAD_OK);
}

// A LIST chunk in a file the WAVE reader declines (no data chunk in reach) goes on to FFmpeg,
// whose WAVE demuxer allocates and zeroes each INFO entry at its claimed size: here 1.9 GB.
TEST(StoreDamaged, ClaimedChunkSizesAllocateNothingOfThatSize) {
  std::vector<uint8_t> info = TextBytes("INFOISFT");
  std::vector<uint8_t> entries = TextBytes("Lavf59.27.100_datar\x03ppp");
  entries[13] = 0;
  info.insert(info.end(), {14, 0, 0, 0});
  info.insert(info.end(), entries.begin(), entries.end());
  std::vector<uint8_t> file = MakeWaveForm(
      "RIFF",
      {MakeChunk("fmt ", MakeFormatBody(1, 1, 44100, 1, 8, false)), MakeChunk("LIST", info, 0xFFFFFFE4)});
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(LoadStoreFromBytes(file), -1);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes of peak resident size added";
}

// Paths that name nothing readable as a sound file, and the reason each load gives.
TEST(StoreDamaged, UnreadablePathsGiveMinusOneAndSayWhy) {
  std::string dir = StoreFixturePath("a-directory.wav");
  std::filesystem::create_directories(dir);
  std::string fifo = StoreFixturePath("a-pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string loop = StoreFixturePath("a-loop.wav");
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  std::string longPath = "/" + std::string(5000, 'x');
  struct {
    const char* Path;
    StoreLoadFailure Failure;
    int Error;
  } cases[] = {
      {dir.c_str(), STORE_LOAD_NOT_REGULAR, 0},
      {"/dev/zero", STORE_LOAD_NOT_REGULAR, 0},
      {fifo.c_str(), STORE_LOAD_NOT_REGULAR, 0},
      {"/nonexistent-directory/missing.wav", STORE_LOAD_UNREADABLE, ENOENT},
      {"", STORE_LOAD_UNREADABLE, ENOENT},
      {longPath.c_str(), STORE_LOAD_UNREADABLE, ENAMETOOLONG},
      {loop.c_str(), STORE_LOAD_UNREADABLE, ELOOP},
      {nullptr, STORE_LOAD_UNREADABLE, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path != nullptr ? std::string(c.Path).substr(0, 80) : "null");
    EXPECT_EQ(LoadSampleStore(c.Path), -1);
    EXPECT_EQ(GetLastLoadFailure(), c.Failure);
    EXPECT_EQ(GetLastLoadError(), c.Error);
  }
  EXPECT_EQ(LoadSampleStore(StoreFixturePath("missing.wav").c_str()), -1);
  EXPECT_STREQ(GetLastLoadFailureText(), strerror(ENOENT));
}

// A store larger than memory allows gives -1 rather than a partial store, and says so.
TEST(StoreDamaged, OutOfMemoryGivesMinusOne) {
  SampleStoreHandle handle = -1, vorbis = -1;
  StoreLoadFailure failure = STORE_LOAD_OK, vorbisFailure = STORE_LOAD_OK;
  {
    ScopedStoreTuning tuning;
    GetStoreConfig()->ByteLimit = 1000;
    handle = LoadStoreFromBytes(MakeWaveBytes(1, 2, 44100, 16, Bytes(4000)));
    failure = GetLastLoadFailure();
    vorbis = LoadStoreFromBytes(CorpusPrefix("seed-vorbis.ogg", SIZE_MAX));
    vorbisFailure = GetLastLoadFailure();
  }
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(failure, STORE_LOAD_OUT_OF_MEMORY);
  EXPECT_EQ(vorbis, -1);
  EXPECT_EQ(vorbisFailure, STORE_LOAD_OUT_OF_MEMORY);
  EXPECT_EQ(ReleaseSampleStore(LoadStoreFromBytes(MakeWaveBytes(1, 2, 44100, 16, Bytes(4000)))), 0);
}

}  // namespace
