// The WAVE reader: format fields, the samples kept or converted, and the chunk walk.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/spectrum/store/store_fixtures.h"

namespace {

// Each test builds a WAVE file in memory, passes it to LoadStoreFromBytes and checks the store
// that GetSampleStore finds for the returned handle. The sample helpers give the raw bytes of a
// data chunk, and the same bytes or samples serve as the expected result. Most tests run a table
// of cases through one loop, where SCOPED_TRACE puts the case's name into a failure message. The
// store is asserted non-null before its fields are read, and a case that runs to its end releases
// its handle.
std::vector<uint8_t> FloatBytes(const std::vector<float>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 4);
  memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// The samples are copied in the machine's own byte order, which matches WAVE data on a
// little-endian host: -2 becomes the bytes FE FF.
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// BitsField is what the fmt chunk states and ExpectedBits what the store must report; they differ
// in one row. BlockSize counts the bytes of a frame over all channels, so DataBytes / BlockSize,
// rounded down, gives ExpectedFrames.
struct IntegerCase {
  const char* Name;
  bool Rf64;
  uint16_t Channels;
  uint32_t SampleRate;
  uint16_t BlockSize;
  uint16_t BitsField;
  bool WithExtraSize;
  size_t DataBytes;
  uint16_t ExpectedBits;
  int64_t ExpectedFrames;
};

// Integer PCM keeps its bytes; the 16-byte fmt chunk takes its bits from the block size. RF64
// is read here too, not by a decoder that would give 16 bits.
TEST(StoreWave, IntegerPcmKeepsFieldsAndBytes) {
  // In the row whose field says 8, a block of 4 bytes over 2 channels leaves 2 bytes a sample,
  // hence 16 bits. The partial row holds 15 bytes, which is 3 frames of 4 bytes and 3 bytes over.
  const IntegerCase cases[] = {
      {"16-bit stereo", false, 2, 44100, 4, 16, true, 4 * 1000, 16, 1000},
      {"8-bit mono", false, 1, 8000, 1, 8, false, 301, 8, 301},
      {"24-bit stereo", false, 2, 48000, 6, 24, true, 6 * 50, 24, 50},
      {"24-bit stereo RF64", true, 2, 48000, 6, 24, true, 6 * 50, 24, 50},
      {"32-bit mono", false, 1, 96000, 4, 32, true, 4 * 7, 32, 7},
      {"16-byte fmt, bits field says 8, block says 16", false, 2, 22050, 4, 8, false, 4 * 10, 16, 10},
      {"partial last frame dropped", false, 2, 44100, 4, 16, true, 4 * 3 + 3, 16, 3},
      {"empty data chunk", false, 2, 44100, 4, 16, true, 0, 16, 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> data(c.DataBytes);
    // As 37 is odd, the pattern (11, 48, 85, ...) runs through all 256 byte values before it
    // repeats, so shifted or swapped bytes show up in the comparison.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> fmt = MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, c.Channels, c.SampleRate,
                                                                c.BlockSize, c.BitsField, c.WithExtraSize));
    // The RF64 form states 0xFFFFFFFF in its data chunk and carries the true size in ds64; the
    // RIFF form states the size in the data chunk itself.
    SampleStoreHandle handle = LoadStoreFromBytes(
        c.Rf64 ? MakeWaveForm("RF64", {MakeDs64Chunk(data.size()), fmt, MakeChunk("data", data, 0xFFFFFFFF)})
               : MakeWaveForm("RIFF", {fmt, MakeChunk("data", data)}));
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->FormatTag, WAVE_FORMAT_TAG_PCM);
    EXPECT_EQ(store->Channels, c.Channels);
    EXPECT_EQ(store->SampleRate, c.SampleRate);
    EXPECT_EQ(store->BlockSize, c.BlockSize);
    EXPECT_EQ(store->BytesPerSecond, c.SampleRate * c.BlockSize);
    EXPECT_EQ(store->BitsPerSample, c.ExpectedBits);
    EXPECT_EQ(store->ExtraSize, 0);
    ASSERT_EQ(store->FrameCount, c.ExpectedFrames);
    // This holds for the empty data chunk too: a store of no frames still has a sample pointer.
    ASSERT_NE(store->Samples, nullptr);
    // The expected bytes are cut to whole frames before comparing: the 15 bytes of the partial row
    // become 12.
    data.resize(static_cast<size_t>(c.ExpectedFrames) * c.BlockSize);
    EXPECT_EQ(StoreSampleBytes(store), data);
    EXPECT_EQ(ReleaseSampleStore(handle), 0);
  }
}

// Float samples become 16-bit: x 32768 in single precision, truncated, then held in range.
TEST(StoreWave, FloatBecomesTruncatedPcm16) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> in = {1.0f,      -1.0f, 0.5f, 2.0f, 0.99999f, -0.7f,
                                 -0.00002f, -1.5f, nan,  -inf, 0.0f,     3e-5f};
  // The values tell truncation from rounding: -0.7 x 32768 is -22937.6 and gives -22937, and 3e-5
  // x 32768 is about 0.98 and gives 0. 1.0 and 2.0 land above the range and are held at 32767,
  // -1.0 reaches -32768 exactly, and NaN becomes 0.
  const std::vector<int16_t> out = {32767, -32768, 16384, 32767, 32767, -22937, 0, -32768, 0, -32768, 0, 0};
  SampleStoreHandle handle =
      LoadStoreFromBytes(MakeWaveBytes(WAVE_FORMAT_TAG_FLOAT, 2, 48000, 32, FloatBytes(in), true));
  const SampleStore* store = GetSampleStore(handle);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->FormatTag, WAVE_FORMAT_TAG_PCM);
  EXPECT_EQ(store->Channels, 2);
  EXPECT_EQ(store->BitsPerSample, 16);
  // The layout fields must describe the converted samples: 2 channels of 2 bytes, where the float
  // frame took 8.
  EXPECT_EQ(store->BlockSize, 4);
  EXPECT_EQ(store->BytesPerSecond, 48000u * 4);
  EXPECT_EQ(store->FrameCount, 6);
  EXPECT_EQ(StoreSamples16(store), out);
  ReleaseSampleStore(handle);
}

// Odd-sized chunks before fmt and before data are padded to even; RF64 sizes come from ds64.
TEST(StoreWave, ChunkWalkPadsOddChunksAndReadsRf64) {
  const std::vector<int16_t> samples = {1, -2, 300, -400, 5000, -6000};
  const std::vector<uint8_t> fmt =
      MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, true));
  // All layouts hold the same samples and must load alike. After the 3-byte LIST body the next
  // chunk starts 4 bytes on; a walk that moved by 3 would take the pad byte for the first letter
  // of the next name. With data first, the format is not yet known when the samples are met.
  struct {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"odd chunks",
       MakeWaveForm("RIFF", {MakeChunk("LIST", {'a', 'b', 'c'}), fmt, MakeChunk("junk", {9}),
                             MakeChunk("data", Pcm16Bytes(samples)), MakeChunk("smpl", {1, 2, 3})})},
      {"data before fmt", MakeWaveForm("RIFF", {MakeChunk("data", Pcm16Bytes(samples)), fmt})},
      {"RF64", MakeWaveForm("RF64", {MakeDs64Chunk(samples.size() * 2), fmt,
                                     MakeChunk("data", Pcm16Bytes(samples), 0xFFFFFFFF)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SampleStoreHandle handle = LoadStoreFromBytes(c.File);
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->FrameCount, 3);
    EXPECT_EQ(StoreSamples16(store), samples);
    ReleaseSampleStore(handle);
  }
}

// A recording stopped before its sizes were written: a last data chunk that states 0 or
// 0xFFFFFFFF bytes is read to the end of the file, whole frames, with a remark for the user;
// a size of 0 with nothing after it, or with a chunk after it, is an empty data chunk.
TEST(StoreWave, UnfinishedRecordingIsReadToTheEndOfTheFile) {
  const std::vector<uint8_t> fmt =
      MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false));
  // 4000 whole frames and 3 stray bytes, so that reading to the end of the file must still drop a
  // partial frame.
  std::vector<uint8_t> audio(4000 * 4 + 3);
  for (size_t i = 0; i < audio.size(); i++) audio[i] = static_cast<uint8_t>(i * 7 + 1);
  struct UnsizedCase {
    const char* Name;
    // The size stated in the chunk header, given apart from the body, which is empty here. 64 bits
    // keep 0xFFFFFFFF a positive number.
    int64_t DataSize;
    std::vector<uint8_t> After;
    int64_t Frames;
  };
  // The LIST chunk in the last row takes 12 bytes with its header, so a reader that took it for
  // audio would report 3 frames instead of 0.
  const UnsizedCase cases[] = {
      {"size 0, audio after", 0, audio, 4000},
      {"size 0xFFFFFFFF, audio after", 0xFFFFFFFF, audio, 4000},
      {"size 0, nothing after", 0, {}, 0},
      {"size 0, a chunk after", 0, MakeChunk("LIST", {'I', 'N', 'F', 'O'}), 0},
  };
  for (const UnsizedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> file = MakeWaveForm("RIFF", {fmt, MakeChunk("data", {}, c.DataSize)});
    // The bytes go in behind the finished form, as in a file whose headers were never brought up
    // to date.
    file.insert(file.end(), c.After.begin(), c.After.end());
    SampleStoreHandle handle = LoadStoreFromBytes(file);
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->FrameCount, c.Frames);
    if (c.Frames > 0) {
      EXPECT_TRUE(std::equal(store->Samples, store->Samples + c.Frames * 4, c.After.begin()));
    }
    // A remark must be there exactly when frames were recovered. The rows without frames run after
    // those that leave a remark, so a remark kept from an earlier load would fail here.
    EXPECT_EQ(std::string(GetLastLoadRemark()).empty(), c.Frames == 0) << GetLastLoadRemark();
    ReleaseSampleStore(handle);
  }
}

// Handles: several stores live at once, each released once; -1 and spent handles name none.
TEST(StoreWave, HandlesNameLiveStoresOnly) {
  // At 8-bit mono each byte is a frame, so the store holds 3 frames.
  std::vector<uint8_t> file = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 1, 8000, 8, {1, 2, 3});
  SampleStoreHandle first = LoadStoreFromBytes(file);
  SampleStoreHandle second = LoadStoreFromBytes(file);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(ReleaseSampleStore(first), 0);
  EXPECT_EQ(GetSampleStore(first), nullptr);
  // A second release of the same handle is refused with -1.
  EXPECT_EQ(ReleaseSampleStore(first), -1);
  EXPECT_EQ(ReleaseSampleStore(-1), -1);
  SampleStoreHandle third = LoadStoreFromBytes(file);
  // The third store is loaded after the first was released, yet must not get its handle; otherwise
  // the old handle would release the new store on the next line.
  EXPECT_NE(third, first);
  EXPECT_EQ(ReleaseSampleStore(first), -1);
  ASSERT_NE(GetSampleStore(second), nullptr);
  EXPECT_EQ(GetSampleStore(second)->FrameCount, 3);
  EXPECT_EQ(ReleaseSampleStore(second), 0);
  EXPECT_EQ(ReleaseSampleStore(third), 0);
}

}  // namespace
