// Replays the loader's fuzz corpus: every seed loads as the short 440 Hz tone it was made from,
// and every other file kept there (inputs that once broke the loader) gives -1 or a whole
// store, under the sanitizers too; cut into tiny segments, each gives what one pass gives.
#include <cmath>
#include <filesystem>

#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/testing/testing.h"
#include "tests/spectrum/store/store_fixtures.h"

namespace {

const std::filesystem::path kCorpus = TAMSUREL_FUZZ_CORPUS;

// The first channel's sample of a frame, full scale 1: unsigned bytes, or signed little-endian
// integers of any width.
double FirstChannelSample(const SampleStore* store, int64_t frame) {
  const uint8_t* p = store->Samples + frame * store->BlockSize;
  int bytes = store->BitsPerSample / 8;
  if (bytes == 1) return (p[0] - 128) / 128.0;
  uint32_t top = 0;
  for (int b = 0; b < bytes; b++) top |= static_cast<uint32_t>(p[b]) << (32 - 8 * (bytes - b));
  return static_cast<int32_t>(top) / 2147483648.0;
}

// The amplitude of the first channel's component at `hz`, over all its frames.
double AmplitudeAt(const SampleStore* store, double hz) {
  double re = 0.0, im = 0.0;
  for (int64_t n = 0; n < store->FrameCount; n++) {
    double phase = 2.0 * M_PI * hz * static_cast<double>(n) / static_cast<double>(store->SampleRate);
    re += FirstChannelSample(store, n) * std::cos(phase);
    im += FirstChannelSample(store, n) * std::sin(phase);
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(store->FrameCount);
}

TEST(StoreCorpus, EveryCorpusFileLoadsOrGivesMinusOne) {
  int seeds = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(kCorpus)) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    SampleStoreHandle handle = LoadSampleStore(entry.path().c_str());
    const SampleStore* store = GetSampleStore(handle);
    if (name.rfind("seed-", 0) == 0) {
      seeds++;
      ASSERT_NE(store, nullptr);
      ASSERT_GT(store->FrameCount, 0);
      // The tone is made at 1/8 of full scale, on both channels of a stereo seed at 3 dB less;
      // over a lossy seed's priming and padding it averages out lower.
      double tone = AmplitudeAt(store, 440.0);
      EXPECT_GT(tone, 0.03);
      EXPECT_LT(tone, 0.15);
      EXPECT_LT(AmplitudeAt(store, 1000.0), tone / 10.0);
    }
    if (store == nullptr) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    EXPECT_EQ(store->BlockSize, store->Channels * (store->BitsPerSample / 8));
    EXPECT_EQ(ReleaseSampleStore(handle), 0);
  }
  EXPECT_GE(seeds, 10);
}

TEST(StoreCorpus, EveryCorpusFileSplitGivesWhatOnePassGives) {
  ScopedStoreTuning tuning;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(kCorpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    GetStoreConfig()->DecoderThreads = 1;
    SampleStoreHandle onePass = LoadSampleStore(entry.path().c_str());
    GetStoreConfig()->DecoderThreads = 4;
    GetStoreTestHooks()->SegmentMinFrames = 256;
    GetStoreTestHooks()->SegmentLeadInFrames = 1536;
    SampleStoreHandle segmented = LoadSampleStore(entry.path().c_str());
    GetStoreTestHooks()->SegmentMinFrames = GetStoreTestHooks()->SegmentLeadInFrames = 0;
    const SampleStore* one = GetSampleStore(onePass);
    const SampleStore* split = GetSampleStore(segmented);
    ASSERT_EQ(one == nullptr, split == nullptr);
    if (one == nullptr) continue;
    EXPECT_TRUE(StoreSampleBytes(one) == StoreSampleBytes(split));
    ReleaseSampleStore(onePass);
    ReleaseSampleStore(segmented);
  }
}

}  // namespace
