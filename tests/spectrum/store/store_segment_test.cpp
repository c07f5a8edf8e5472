// Long streams decoded in segments on several threads: the store holds the very bytes of one
// pass from the start, for every codec and also where a later part of the file is damaged.
#include <filesystem>
#include <fstream>

#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/testing/testing.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/support/ffmpeg_tool.h"

namespace {

constexpr int kSeconds = 12, kRate = 48000, kThreads = 2;

struct SegmentCase {
  const char* FileName;
  const char* EncodeOptions;
  bool Cuts;  // whether cuts are kept at all
};

const SegmentCase kCases[] = {
    {"noise.ogg", "-c:a libvorbis -q:a 3", true},
    {"noise.opus", "-c:a libopus -b:a 96k", true},
    {"noise.mp3", "-c:a libmp3lame -b:a 128k", true},
    {"noise.flac", "-c:a flac", true},
    // Noise coded at a low rate makes the encoder substitute noise: never cut.
    {"noise.m4a", "-c:a aac -aac_pns 1 -b:a 40k", false},
};

// Pink noise under a tone: no stretch of it repeats, so a misplaced segment cannot agree.
std::string MakeNoiseFixture(const SegmentCase& c) {
  std::string path = StoreFixturePath(c.FileName);
  if (std::filesystem::exists(path)) return path;
  char sources[256];
  snprintf(sources, sizeof sources,
           "-f lavfi -i anoisesrc=d=%d:c=pink:a=0.3:seed=5:r=%d -f lavfi -i sine=f=330:d=%d:r=%d "
           "-filter_complex amix=inputs=2,aformat=channel_layouts=stereo",
           kSeconds, kRate, kSeconds, kRate);
  EXPECT_TRUE(RunFfmpeg(std::string(sources) + " " + c.EncodeOptions + " '" + path + "'")) << c.FileName;
  return path;
}

// Loads with one thread and then split into small segments (with a lead-in of `leadIn`
// frames, or the built-in one for 0): the stores, the segments and the cuts kept.
struct TwoLoads {
  SampleStoreHandle OnePass;
  SampleStoreHandle Segmented;
  int Segments;
  int CutsKept;
};

TwoLoads LoadBothWays(const std::string& path, int threads = kThreads, int64_t leadIn = 0,
                      int64_t minFrames = kRate) {
  ScopedStoreTuning tuning;
  GetStoreTestHooks()->SegmentLeadInFrames = leadIn;
  GetStoreConfig()->DecoderThreads = 1;
  TwoLoads loads = {LoadSampleStore(path.c_str()), -1, 0, 0};
  GetStoreConfig()->DecoderThreads = threads;
  GetStoreTestHooks()->SegmentMinFrames = minFrames;
  GetStoreCounters()->SegmentCount = GetStoreCounters()->SegmentCutsKept = 0;
  loads.Segmented = LoadSampleStore(path.c_str());
  loads.Segments = GetStoreCounters()->SegmentCount;
  loads.CutsKept = GetStoreCounters()->SegmentCutsKept;
  return loads;
}

void ExpectSameStores(const TwoLoads& loads) {
  ASSERT_EQ(loads.OnePass < 0, loads.Segmented < 0);
  if (loads.OnePass < 0) return;
  const SampleStore* one = GetSampleStore(loads.OnePass);
  const SampleStore* split = GetSampleStore(loads.Segmented);
  EXPECT_EQ(one->FrameCount, split->FrameCount);
  EXPECT_EQ(one->Channels, split->Channels);
  EXPECT_EQ(one->SampleRate, split->SampleRate);
  EXPECT_TRUE(StoreSampleBytes(one) == StoreSampleBytes(split));
  ReleaseSampleStore(loads.OnePass);
  ReleaseSampleStore(loads.Segmented);
}

TEST(StoreSegments, EveryCodecSplitDecodesToTheBytesOfOnePass) {
  for (const SegmentCase& c : kCases) {
    SCOPED_TRACE(c.FileName);
    TwoLoads loads = LoadBothWays(MakeNoiseFixture(c));
    ASSERT_GE(loads.OnePass, 0);
    EXPECT_GT(GetSampleStore(loads.OnePass)->FrameCount, (kSeconds - 1) * kRate);
    if (c.Cuts) {
      EXPECT_GT(loads.Segments, kThreads);
    }
    EXPECT_EQ(loads.CutsKept, c.Cuts ? loads.Segments - 1 : 0);
    ExpectSameStores(loads);
  }
}

// Garbage over a stretch of a later segment, or the file cut off there: whatever one pass
// makes of it (fewer frames, a skipped stretch, or -1), the segments make the same.
TEST(StoreSegments, DamageInALaterSegmentGivesWhatOnePassGives) {
  for (const SegmentCase& c : kCases) {
    std::string path = MakeNoiseFixture(c);
    std::vector<uint8_t> file = ReadFileBytes(path);
    for (int damage = 0; damage < 3; damage++) {
      const char* kinds[] = {" garbage", " zeros", " cut off"};
      SCOPED_TRACE(std::string(c.FileName) + kinds[damage]);
      std::vector<uint8_t> damaged = file;
      size_t from = damaged.size() * 7 / 10;
      if (damage == 2) damaged.resize(from);
      for (size_t i = from; i < from + 3000 && i < damaged.size(); i++)
        damaged[i] = damage == 0 ? static_cast<uint8_t>(i * 2654435761u >> 13) : 0;
      std::string damagedPath = StoreFixturePath(std::string("damaged-") + c.FileName);
      ASSERT_TRUE(WriteFileBytes(damagedPath, damaged));
      ExpectSameStores(LoadBothWays(damagedPath));
    }
  }
}

// A file cut off within its last frame, as an interrupted download leaves it: the segments
// still give the bytes of one pass, and every cut is kept, so the stream is not decoded twice.
// For MP3 the frame cut short is the one whose decoding could reach back past its reservoir.
TEST(StoreSegments, FileCutOffInItsLastFrameKeepsItsCuts) {
  for (const SegmentCase& c : {kCases[2], kCases[3]}) {
    SCOPED_TRACE(c.FileName);
    std::vector<uint8_t> file = ReadFileBytes(MakeNoiseFixture(c));
    file.resize(file.size() - 200);
    std::string path = StoreFixturePath(std::string("cut-off-") + c.FileName);
    ASSERT_TRUE(WriteFileBytes(path, file));
    TwoLoads loads = LoadBothWays(path);
    ASSERT_GE(loads.OnePass, 0);
    EXPECT_GT(loads.Segments, kThreads);
    EXPECT_EQ(loads.CutsKept, loads.Segments - 1);
    ExpectSameStores(loads);
  }
}

// A damaged MP3 whose last frame is cut within its side information, after a frame that filled
// the bit reservoir, in segments of a few frames: a segment sought to the cut frame would decode
// it over reservoir bytes it never read, so its output there is no proof of a cut.
TEST(StoreSegments, Mp3FrameReadingPastItsBytesIsNoProofOfACut) {
  TwoLoads loads = LoadBothWays(CorpusPath("split-mp3-short-last-frame.mp3").string(), 4, 1536, 256);
  ASSERT_GE(loads.OnePass, 0);
  ExpectSameStores(loads);
}

// A lead-in of two MP3 frames: at 128 kbit/s nearly every frame reaches back into the bit
// reservoir further than one frame, so a sought instance's third frame still overlaps a
// second one decoded without it. Its place agrees with its predecessor's, its samples do not.
TEST(StoreSegments, Mp3LeadInOfTwoFramesIsNoProofOfACut) {
  TwoLoads loads = LoadBothWays(MakeNoiseFixture(kCases[2]), 8, 2400, kRate / 4);
  ASSERT_GE(loads.OnePass, 0);
  EXPECT_GT(loads.Segments, 8);
  ExpectSameStores(loads);
}

// A stretch of the file's bytes written twice, as a download resumed at the wrong offset
// leaves it: a seek may land in either copy, which hold the same audio, so only where the
// bytes were read tells a true cut from one that drops the repeat. Long stretches near the
// start, short lead-ins and short Ogg pages give a seek room to land in the second copy.
TEST(StoreSegments, RepeatedStretchGivesWhatOnePassGives) {
  const SegmentCase cases[] = {
      {"short-pages.ogg", "-c:a libvorbis -q:a 3 -page_duration 100000", true},
      {"short-pages.opus", "-c:a libopus -b:a 96k -page_duration 100000", true},
      kCases[2],
      kCases[3],
  };
  for (const SegmentCase& c : cases) {
    std::vector<uint8_t> file = ReadFileBytes(MakeNoiseFixture(c));
    for (int fromPercent : {2, 10, 18}) {
      for (int lengthPercent : {60, 90}) {
        SCOPED_TRACE(std::string(c.FileName) + " from " + std::to_string(fromPercent) + "%, " +
                     std::to_string(lengthPercent) + "% long");
        size_t from = file.size() * static_cast<size_t>(fromPercent) / 100;
        size_t length = file.size() * static_cast<size_t>(lengthPercent) / 100;
        std::vector<uint8_t> repeated(file.begin(), file.begin() + static_cast<ptrdiff_t>(from + length));
        repeated.insert(repeated.end(), file.begin() + static_cast<ptrdiff_t>(from), file.end());
        std::string path = StoreFixturePath(std::string("repeated-") + c.FileName);
        ASSERT_TRUE(WriteFileBytes(path, repeated));
        TwoLoads loads = LoadBothWays(path, 4, kRate / 2);
        ASSERT_GE(loads.OnePass, 0);
        EXPECT_GT(GetSampleStore(loads.OnePass)->FrameCount, int64_t(kSeconds) * kRate * 3 / 2);
        ExpectSameStores(loads);
      }
    }
  }
}

// A loud stream clipped at full scale, whose decoded packets overshoot it: opusfile softens
// the overshoot of each stretch it hands out on its own, so the store must not depend on
// where the reads that fill it end. Short segments put cuts inside many overshooting packets.
// Half a second of lead-in ends before a sought instance has settled: there its place in the
// file agrees with its predecessor's while its samples do not yet, and only they refuse the cut.
TEST(StoreSegments, LoudOpusGivesTheSameStoreOnEveryThreadCount) {
  std::string path = StoreFixturePath("loud.opus");
  ASSERT_TRUE(
      RunFfmpeg("-f lavfi -i 'aevalsrc=clip(3*sin(2*PI*110*t)+random(0)-0.5\\,-1\\,1)|"
                "clip(3*sin(2*PI*165*t+1)\\,-1\\,1):s=48000:d=4' -c:a libopus -b:a 96k '" +
                path + "'"));
  for (int64_t leadIn : {kRate / 2, kRate}) {
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, lead-in " + std::to_string(leadIn));
      TwoLoads loads = LoadBothWays(path, threads, leadIn, kRate / 5);
      ASSERT_GE(loads.OnePass, 0);
      EXPECT_GE(loads.Segments, threads * 2);
      if (leadIn == kRate) {
        EXPECT_GT(loads.CutsKept, 0);
      }
      ExpectSameStores(loads);
    }
  }
}

// A long WAVE file is read in stretches on several threads: the store holds its every byte.
TEST(StoreSegments, LongWaveFileReadOnThreadsKeepsEveryByte) {
  std::vector<uint8_t> data(static_cast<size_t>(24) << 20);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  SampleStoreHandle handle = -1;
  {
    ScopedStoreTuning tuning;
    GetStoreConfig()->DecoderThreads = 3;
    handle = LoadStoreFromBytes(MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, kRate, 16, data), "long.wav");
  }
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(StoreSampleBytes(GetSampleStore(handle)) == data);
  ReleaseSampleStore(handle);
}

// A cancelled load keeps nothing, however far its segments had come.
TEST(StoreSegments, CancelledLoadGivesMinusOne) {
  std::string path = MakeNoiseFixture(kCases[1]);
  SampleStoreLoadWatch watch{};
  watch.Cancelled.store(1);
  ScopedStoreTuning tuning;
  GetStoreTestHooks()->SegmentMinFrames = kRate;
  EXPECT_EQ(LoadSampleStoreWatched(path.c_str(), &watch), -1);
  EXPECT_LT(GetSampleStoreLoadPercent(&watch), 50);
}

}  // namespace
