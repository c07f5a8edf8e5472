// Stores read in stretches: every stretch prepared, in any order and on several threads, holds
// the bytes of the store loaded whole, with its format and length, most of them decoded by an
// instance proven against an earlier one rather than from the start; files whose positions one
// pass could read otherwise than a seek (a damaged page, a packet cut short, a second link), and
// files of other decoders, are left to be loaded whole.
#include <ogg/ogg.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "spectrum/store/sample_stretches.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/support/ffmpeg_tool.h"

namespace {

struct StretchFixture {
  const char* FileName;
  const char* Source;  // ffmpeg's input options
  const char* EncodeOptions;
};

// Pink noise under a tone, so that no stretch of it repeats and a misplaced one cannot agree;
// silence from 8 s to 11 s, where a proof must look before the silence.
const char kNoise[] =
    "-f lavfi -i anoisesrc=d=20:c=pink:a=0.3:seed=5:r=%d -f lavfi -i sine=f=330:d=20:r=%d "
    "-filter_complex \"amix=inputs=2,volume=enable='between(t,8,11)':volume=0,aformat=channel_layouts=%s\"";

std::string MakeFixture(const char* name, int rate, const char* layout, const char* encode) {
  std::string path = StoreFixturePath(name);
  if (std::filesystem::exists(path)) return path;
  char sources[512];
  snprintf(sources, sizeof sources, kNoise, rate, rate, layout);
  EXPECT_TRUE(
      RunFfmpeg(std::string(sources) + " -ar " + std::to_string(rate) + " " + encode + " '" + path + "'"))
      << name;
  return path;
}

std::vector<uint8_t> ReadWhole(const SampleStore* store, int64_t from, int64_t count) {
  int64_t lo = std::max<int64_t>(from, 0), hi = std::min(from + count, store->FrameCount);
  return std::vector<uint8_t>(store->Samples + lo * store->BlockSize, store->Samples + hi * store->BlockSize);
}

std::vector<uint8_t> ReadPrepared(const SampleStore* store, int64_t from, int64_t count) {
  EXPECT_EQ(PrepareSampleStoreFrames(store, from, count), 0);
  return ReadWhole(store, from, count);
}

struct VorbisCase {
  const char* Name;
  int Rate;
  const char* Layout;
  const char* Encode;
};

const VorbisCase kVorbisCases[] = {{"stereo.ogg", 44100, "stereo", "-c:a libvorbis -q:a 5"},
                                   {"mono.ogg", 48000, "mono", "-c:a libvorbis -q:a 2"},
                                   {"low.ogg", 8000, "stereo", "-c:a libvorbis -q:a 0"},
                                   {"surround.ogg", 22050, "5.1", "-c:a libvorbis -q:a 4"}};

TEST(StoreStretches, EveryStretchHoldsTheBytesOfTheWholeStore) {
  for (const VorbisCase& c : kVorbisCases) {
    SCOPED_TRACE(c.Name);
    std::string path = MakeFixture(c.Name, c.Rate, c.Layout, c.Encode);
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    const SampleStore* whole = GetSampleStore(handle);
    ASSERT_NE(whole, nullptr);
    ScopedStoreTuning tuning;
    GetStoreCounters()->StretchRunsProven = GetStoreCounters()->StretchRunsFromStart = 0;
    SampleStretches* stretches = OpenSampleStretches(path.c_str());
    ASSERT_NE(stretches, nullptr);
    const SampleStore* store = GetStretchedStore(stretches);
    uint8_t wholeFormat[WAVE_FORMAT_BLOCK_BYTES], stretchedFormat[WAVE_FORMAT_BLOCK_BYTES];
    GetSampleStoreFormatBlock(whole, wholeFormat);
    GetSampleStoreFormatBlock(store, stretchedFormat);
    EXPECT_EQ(0, memcmp(wholeFormat, stretchedFormat, sizeof wholeFormat));
    EXPECT_EQ(store->FrameCount, whole->FrameCount);
    int64_t frames = whole->FrameCount, second = c.Rate;
    // Late stretches first, so that they are proven on their own; then ones just after the
    // silence, across the ends of the blocks, near the start, single frames and the end.
    const int64_t asked[][2] = {{frames * 3 / 4, second / 2},
                                {frames / 2, 2},
                                {11 * second + 100, second / 10},
                                {8192 * 5 - 3, 7},
                                {100, second},
                                {-50, 100},
                                {frames - 10, 40},
                                {frames / 3, 1},
                                {13 * second, 3 * second}};
    for (const auto& s : asked)
      EXPECT_TRUE(ReadPrepared(store, s[0], s[1]) == ReadWhole(whole, s[0], s[1])) << s[0] << " + " << s[1];
    EXPECT_GT(GetStoreCounters()->StretchRunsProven, 3);
    // Then all of it on several threads at once, in stretches that overlap.
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; t++)
      readers.emplace_back([store, frames, t] {
        for (int64_t at = t * 3000; at < frames; at += 40000) PrepareSampleStoreFrames(store, at, 45000);
      });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(PrepareSampleStoreFrames(store, 0, frames), 0);
    EXPECT_TRUE(ReadWhole(store, 0, frames) == ReadWhole(whole, 0, frames));
    CloseSampleStretches(stretches);
    ReleaseSampleStore(handle);
  }
}

// The file with the timestamp of its `pageNumber`th page moved by `frames`, its checksum made
// good again.
std::vector<uint8_t> MoveTimestamp(const std::vector<uint8_t>& file, int pageNumber, int64_t frames) {
  std::vector<uint8_t> moved = file;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  memcpy(buffer, file.data(), file.size());
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  size_t offset = 0;
  ogg_page page;
  for (int number = 0; ogg_sync_pageout(&sync, &page) == 1; number++) {
    if (number == pageNumber) {
      ogg_page copy = page;
      copy.header = moved.data() + offset;
      copy.body = copy.header + page.header_len;
      int64_t granule = ogg_page_granulepos(&page) + frames;
      for (int i = 0; i < 8; i++) copy.header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
      ogg_page_checksum_set(&copy);
    }
    offset += static_cast<size_t>(page.header_len + page.body_len);
  }
  ogg_sync_clear(&sync);
  return moved;
}

TEST(StoreStretches, FilesOnePassMightReadOtherwiseAreLoadedWhole) {
  std::string ogg = MakeFixture("plain.ogg", 44100, "stereo", "-c:a libvorbis -q:a 3");
  std::vector<uint8_t> file = ReadFileBytes(ogg);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  // A page whose checksum fails, bytes that are no page, and the file cut off within a page.
  std::vector<uint8_t> damaged = file;
  damaged[file.size() / 2] ^= 0x40;
  files.push_back({"checksum.ogg", damaged});
  damaged = file;
  damaged.insert(damaged.begin() + static_cast<ptrdiff_t>(file.size() / 2), 300, 0x55);
  files.push_back({"garbage.ogg", damaged});
  files.push_back({"cut.ogg", std::vector<uint8_t>(file.begin(), file.end() - 1000)});
  // Two links, one after the other.
  std::vector<uint8_t> chained = file;
  chained.insert(chained.end(), file.begin(), file.end());
  files.push_back({"chained.ogg", chained});
  // A page whose timestamp says fewer frames than its packets make (the first after the
  // headers' pages, as some encoders write it, or one later), where vorbisfile's seeks stand
  // that many frames off one pass; and one that says more.
  files.push_back({"short-first.ogg", MoveTimestamp(file, 3, -128)});
  files.push_back({"short-later.ogg", MoveTimestamp(file, 20, -64)});
  files.push_back({"long-later.ogg", MoveTimestamp(file, 20, 64)});
  for (const auto& [name, bytes] : files) {
    std::string path = StoreFixturePath(name);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_EQ(OpenSampleStretches(path.c_str()), nullptr) << name;
  }
  for (const char* other : {"other.opus", "other.mp3", "other.flac", "other.wav"}) {
    std::string extension = std::filesystem::path(other).extension().string();
    const char* encode = extension == ".opus"   ? "-c:a libopus"
                         : extension == ".mp3"  ? "-c:a libmp3lame"
                         : extension == ".flac" ? "-c:a flac"
                                                : "-c:a pcm_s16le";
    EXPECT_EQ(OpenSampleStretches(MakeFixture(other, 48000, "stereo", encode).c_str()), nullptr) << other;
  }
  EXPECT_EQ(OpenSampleStretches(StoreFixturePath("missing.ogg").c_str()), nullptr);
  // A store loaded whole is prepared as it is.
  SampleStoreHandle handle = LoadSampleStore(ogg.c_str());
  const SampleStore* whole = GetSampleStore(handle);
  ASSERT_NE(whole, nullptr);
  std::vector<uint8_t> before = ReadWhole(whole, 0, whole->FrameCount);
  EXPECT_EQ(PrepareSampleStoreFrames(whole, 1000, 5000), 0);
  EXPECT_TRUE(ReadWhole(whole, 0, whole->FrameCount) == before);
  ReleaseSampleStore(handle);
}

// Beside a store read in stretches the analysis reads FFmpeg's decode of it, mixed to one
// channel: within about a 16-bit step of the store's frames mixed so, on any number of threads,
// its pieces (a second long) meeting where the packets of the stream do.
TEST(StoreStretches, FfmpegsDecodeStandsWhereTheStoreStands) {
  ScopedStoreTuning tuning;
  for (const VorbisCase& c : kVorbisCases) {
    SCOPED_TRACE(c.Name);
    std::string path = MakeFixture(c.Name, c.Rate, c.Layout, c.Encode);
    GetStoreTestHooks()->SegmentMinFrames = c.Rate;
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    const SampleStore* whole = GetSampleStore(handle);
    SampleStretches* stretches = OpenSampleStretches(path.c_str());
    ASSERT_NE(stretches, nullptr);
    const int16_t* store = reinterpret_cast<const int16_t*>(whole->Samples);
    for (int threads : {1, 3, 16}) {
      std::vector<float> mix(static_cast<size_t>(whole->FrameCount), 12345.0f);
      ASSERT_EQ(DecodeStretchesWithFfmpeg(stretches, threads, mix.data()), 0) << threads << " threads";
      double apart = 0;
      int64_t differing = 0;
      for (int64_t i = 0; i < whole->FrameCount; i++) {
        double sum = 0;
        for (int channel = 0; channel < whole->Channels; channel++)
          sum += store[i * whole->Channels + channel];
        double distance = std::fabs(sum / whole->Channels / 32768 - mix[static_cast<size_t>(i)]) * 32768;
        apart = std::max(apart, distance);
        differing += distance > 0.5;
      }
      EXPECT_LT(apart, 1.5) << threads << " threads";
      EXPECT_LT(differing, whole->FrameCount / 100) << threads << " threads";
    }
    CloseSampleStretches(stretches);
    ReleaseSampleStore(handle);
  }
}

}  // namespace
