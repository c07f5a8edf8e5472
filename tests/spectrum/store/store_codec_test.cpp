// Files the WAVE reader declines: Ogg Vorbis, Ogg Opus and the FFmpeg formats, made by the
// `ffmpeg` command from one source sound (tracker modules by hand) and checked against an
// independent decode.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/testing/testing.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/spectrum/store/tracker_modules.h"
#include "tests/support/ffmpeg_tool.h"

namespace {

constexpr int kSourceRate = 44100, kSourceFrames = 22050;

struct CodecCase {
  const char* FileName;
  const char* EncodeOptions;
  const char* ReferenceDecoder;  // empty: the decoded frames must equal the source exactly
  uint32_t SampleRate;
  int Tolerance;   // largest difference from the reference decode
  int64_t Frames;  // 0: as many as the reference decode has
};

// Stereo tones, a different one per channel, at half scale.
std::vector<int16_t> SourceSamples() {
  std::vector<int16_t> samples(kSourceFrames * 2);
  for (int f = 0; f < kSourceFrames; f++) {
    samples[2 * f] = static_cast<int16_t>(16000 * sin(2 * M_PI * 440 * f / kSourceRate));
    samples[2 * f + 1] = static_cast<int16_t>(12000 * sin(2 * M_PI * 1250 * f / kSourceRate));
  }
  return samples;
}

std::string SourcePath() {
  static std::string path;
  if (path.empty()) {
    path = StoreFixturePath("source.wav");
    std::vector<int16_t> samples = SourceSamples();
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(samples.data()),
                               reinterpret_cast<uint8_t*>(samples.data() + samples.size()));
    WriteFileBytes(path, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, kSourceRate, 16, bytes));
  }
  return path;
}

// Encodes the source, played `repeats` times, into `fileName` with `options`: the fixture's path.
std::string MakeFixture(const char* fileName, const char* options, int repeats = 1) {
  std::string path = StoreFixturePath(fileName);
  EXPECT_TRUE(RunFfmpeg("-stream_loop " + std::to_string(repeats - 1) + " -i '" + SourcePath() + "' " +
                        options + " '" + path + "'"))
      << fileName;
  return path;
}

int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// The reference for Vorbis is libvorbis through the `ffmpeg` command, which drops the last
// 128 frames that the stream's final granule position keeps; the store holds the source's
// full length.
const CodecCase kCodecCases[] = {
    {"tone.ogg", "-c:a libvorbis -q:a 4", "-c:a libvorbis", 44100, 1, kSourceFrames},
    {"tone.opus", "-c:a libopus -b:a 96k", "-c:a libopus", 48000, 1, 0},
    {"tone.mp3", "-c:a libmp3lame -b:a 128k -id3v2_version 3 -metadata title=Loop", "-c:a mp3float", 44100, 0,
     0},
    {"tone.flac", "-c:a flac", "", 44100, 0, 0},
    {"tone-adpcm.wav", "-c:a adpcm_ms", "-c:a adpcm_ms", 44100, 0, 0},
    {"tone-ulaw.wav", "-c:a pcm_mulaw", "-c:a pcm_mulaw", 44100, 0, 0},
    {"tone-extensible.wav", "-c:a pcm_s24le", "", 44100, 0, 0},
    {"tone-rf64.wav", "-c:a pcm_s16le -rf64 always", "", 44100, 0, 0},
    {"tone.aiff", "-c:a pcm_s16be", "", 44100, 0, 0},
    {"tone.m4a", "-c:a aac -b:a 128k", "-c:a aac", 44100, 0, 0},
};

// Decodes `c` to 16-bit stereo at its stream's rate, matching the reference decode.
void ExpectDecodesLikeTheReference(const CodecCase& c) {
  SCOPED_TRACE(c.FileName);
  std::string path = MakeFixture(c.FileName, c.EncodeOptions);
  std::vector<int16_t> reference =
      c.ReferenceDecoder[0] ? DecodeWithFfmpeg(path, c.ReferenceDecoder) : SourceSamples();
  ASSERT_GT(reference.size(), 1000u);
  SampleStoreHandle handle = LoadSampleStore(path.c_str());
  const SampleStore* store = GetSampleStore(handle);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->FormatTag, WAVE_FORMAT_TAG_PCM);
  EXPECT_EQ(store->Channels, 2);
  EXPECT_EQ(store->BitsPerSample, 16);
  EXPECT_EQ(store->SampleRate, c.SampleRate);
  std::vector<int16_t> samples = StoreSamples16(store);
  EXPECT_EQ(store->FrameCount, c.Frames != 0 ? c.Frames : int64_t(reference.size() / 2));
  EXPECT_LE(MaxDifference(samples, reference), c.Tolerance);
  ReleaseSampleStore(handle);
}

TEST(StoreCodec, FormatsDecodeLikeTheReference) {
  for (const CodecCase& c : kCodecCases) ExpectDecodesLikeTheReference(c);
}

// The other single-file audio containers FFmpeg is allowed to read, each in one of its codecs.
const CodecCase kContainerCases[] = {
    {"tone.aac", "-c:a aac -b:a 128k", "-c:a aac", 44100, 0, 0},
    {"tone.w64", "-c:a pcm_s16le", "", 44100, 0, 0},
    {"tone.caf", "-c:a pcm_s16le", "", 44100, 0, 0},
    {"tone.au", "-c:a pcm_s16be", "", 44100, 0, 0},
    {"tone.wv", "-c:a wavpack", "", 44100, 0, 0},
    {"tone.tta", "-c:a tta", "", 44100, 0, 0},
    {"tone-flac.oga", "-c:a flac", "", 44100, 0, 0},
    {"tone.mka", "-c:a flac", "", 44100, 0, 0},
    {"tone.webm", "-c:a libopus -b:a 96k", "-c:a opus", 48000, 0, 0},
    {"tone.mp2", "-c:a mp2", "-c:a mp2", 44100, 0, 0},
    {"tone.ac3", "-c:a ac3", "-c:a ac3", 44100, 0, 0},
    {"tone.eac3", "-c:a eac3", "-c:a eac3", 44100, 0, 0},
    {"tone.dts", "-c:a dca -strict -2", "-c:a dca", 44100, 0, 0},
    {"tone.wma", "-c:a wmav2", "-c:a wmav2", 44100, 0, 0},
};

TEST(StoreCodec, AllowedContainersDecodeLikeTheReference) {
  for (const CodecCase& c : kContainerCases) ExpectDecodesLikeTheReference(c);
}

// Tracker modules, which FFmpeg renders through libopenmpt at 48 kHz: each format found by its
// content alone and heard as the ffmpeg command renders it.
TEST(StoreCodec, TrackerModulesRenderLikeTheReference) {
  const struct {
    const char* FileName;
    TrackerFormat Format;
  } modules[] = {
      {"tune.mod", TRACKER_MOD}, {"tune.s3m", TRACKER_S3M}, {"tune.xm", TRACKER_XM}, {"tune.it", TRACKER_IT}};
  for (const auto& module : modules) {
    SCOPED_TRACE(module.FileName);
    std::string path = StoreFixturePath(module.FileName);
    ASSERT_TRUE(WriteFileBytes(path, MakeTrackerModule(module.Format)));
    std::vector<int16_t> reference = DecodeWithFfmpeg(path);
    int64_t sounding = 0;
    for (int16_t sample : reference) sounding += sample != 0;
    ASSERT_GT(sounding, 48000) << "the fixture renders to next to nothing";
    // Without its name's ending, as a dropped file that is named otherwise.
    std::string unnamed = StoreFixturePath("tune");
    ASSERT_EQ(rename(path.c_str(), unnamed.c_str()), 0);
    SampleStoreHandle handle = LoadSampleStore(unnamed.c_str());
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Channels, 2);
    EXPECT_EQ(store->BitsPerSample, 16);
    EXPECT_EQ(store->SampleRate, 48000u);
    EXPECT_EQ(store->FrameCount, static_cast<int64_t>(reference.size() / 2));
    EXPECT_LE(MaxDifference(StoreSamples16(store), reference), 1);
    ReleaseSampleStore(handle);
  }
}

// Four and six channels come through FFmpeg in their own order, each sample unmixed.
TEST(StoreCodec, SurroundChannelsKeepTheirSamples) {
  for (uint16_t channels : {4, 6}) {
    SCOPED_TRACE(channels);
    std::vector<int16_t> samples(channels * 4410);
    for (size_t i = 0; i < samples.size(); i++)
      samples[i] = static_cast<int16_t>((i % channels + 1) * 3000 - static_cast<int>(i / channels % 200) * 7);
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(samples.data()),
                               reinterpret_cast<uint8_t*>(samples.data() + samples.size()));
    std::string source = StoreFixturePath("surround.wav"), flac = StoreFixturePath("surround.flac");
    ASSERT_TRUE(WriteFileBytes(source, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, channels, kSourceRate, 16, bytes)));
    ASSERT_TRUE(RunFfmpeg("-i '" + source + "' -c:a flac '" + flac + "'"));
    SampleStoreHandle handle = LoadSampleStore(flac.c_str());
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Channels, channels);
    EXPECT_EQ(StoreSamples16(store), samples);
    ReleaseSampleStore(handle);
  }
}

// Two Ogg streams one after the other are two links: a second link in the first one's format
// adds its frames, one with another channel count ends the store where it starts. (vorbisfile
// does not trim the start of a later link as it does the first, so a few hundred more frames
// may come with it.)
TEST(StoreCodec, ChainedOggLinksKeepOneFormat) {
  const char* codecs[][2] = {{"ogg", "-c:a libvorbis"}, {"opus", "-c:a libopus"}};
  for (const auto& [extension, options] : codecs) {
    SCOPED_TRACE(extension);
    std::string ext = extension;
    // Separate encodes, so that each link has a serial number of its own.
    std::string stereo = MakeFixture(("link-stereo." + ext).c_str(), options);
    std::string stereoAgain = MakeFixture(("link-stereo-again." + ext).c_str(), options);
    std::string mono = MakeFixture(("link-mono." + ext).c_str(), (std::string(options) + " -ac 1").c_str());
    SampleStoreHandle alone = LoadSampleStore(stereo.c_str());
    ASSERT_GE(alone, 0);
    std::vector<uint8_t> aloneBytes = StoreSampleBytes(GetSampleStore(alone));
    ReleaseSampleStore(alone);
    struct {
      const char* Name;
      std::vector<std::string> Links;
      size_t MinBytes, MaxBytes;
    } chains[] = {
        {"stereo, stereo", {stereo, stereoAgain}, 2 * aloneBytes.size(), 2 * aloneBytes.size() + 4096},
        {"stereo, mono", {stereo, mono}, aloneBytes.size(), aloneBytes.size()}};
    for (const auto& chain : chains) {
      SCOPED_TRACE(chain.Name);
      std::vector<uint8_t> file;
      for (const std::string& link : chain.Links) {
        std::vector<uint8_t> bytes(std::filesystem::file_size(link));
        FILE* in = fopen(link.c_str(), "rb");
        ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), in), bytes.size());
        fclose(in);
        file.insert(file.end(), bytes.begin(), bytes.end());
      }
      SampleStoreHandle handle = LoadStoreFromBytes(file, "chained." + ext);
      const SampleStore* store = GetSampleStore(handle);
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->Channels, 2);
      std::vector<uint8_t> bytes = StoreSampleBytes(store);
      EXPECT_GE(bytes.size(), chain.MinBytes);
      EXPECT_LE(bytes.size(), chain.MaxBytes);
      EXPECT_TRUE(std::equal(aloneBytes.begin(), aloneBytes.end(), bytes.begin()));
      ReleaseSampleStore(handle);
    }
  }
}

// The name plays no part: Ogg Vorbis in a file called .wav is still Ogg Vorbis.
TEST(StoreCodec, ExtensionIsIgnored) {
  std::string ogg = MakeFixture("named.ogg", "-c:a libvorbis");
  std::string wav = StoreFixturePath("vorbis-named.wav");
  std::filesystem::copy_file(ogg, wav, std::filesystem::copy_options::overwrite_existing);
  SampleStoreHandle fromOgg = LoadSampleStore(ogg.c_str()), fromWav = LoadSampleStore(wav.c_str());
  ASSERT_GE(fromOgg, 0);
  ASSERT_GE(fromWav, 0);
  EXPECT_EQ(StoreSampleBytes(GetSampleStore(fromOgg)), StoreSampleBytes(GetSampleStore(fromWav)));
  ReleaseSampleStore(fromOgg);
  ReleaseSampleStore(fromWav);
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, unreflected, over the page with
// its checksum field zeroed.
void FixOggPageChecksum(std::vector<uint8_t>& file, size_t page) {
  for (int i = 0; i < 4; i++) file[page + 22 + i] = 0;
  uint32_t crc = 0;
  for (size_t i = page; i < file.size(); i++) {
    crc ^= static_cast<uint32_t>(file[i]) << 24;
    for (int bit = 0; bit < 8; bit++) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; i++) file[page + 22 + i] = static_cast<uint8_t>(crc >> 8 * i);
}

// Moves the last Ogg page's granule position on by `frames`.
void AddToLastGranule(std::vector<uint8_t>& file, uint64_t frames) {
  size_t page = file.size() - 4;
  while (page > 0 && memcmp(&file[page], "OggS", 4) != 0) page--;
  uint64_t granule = 0;
  memcpy(&granule, &file[page + 6], 8);
  granule += frames;
  memcpy(&file[page + 6], &granule, 8);
  FixOggPageChecksum(file, page);
}

// Sets the 36-bit sample count of a FLAC stream's STREAMINFO (the first block) to its largest.
void StateMostFlacSamples(std::vector<uint8_t>& file) {
  file[8 + 13] |= 0x0F;
  for (int i = 14; i < 18; i++) file[8 + i] = 0xFF;
}

// Sets the frame count of the Xing (or Info) header in an MP3's first frame to 0xFFFFFFFF.
void StateMostMp3Frames(std::vector<uint8_t>& file) {
  for (size_t i = 0; i + 12 < file.size() && i < 4096; i++)
    if ((memcmp(&file[i], "Xing", 4) == 0 || memcmp(&file[i], "Info", 4) == 0) && (file[i + 7] & 1) != 0) {
      for (int b = 0; b < 4; b++) file[i + 8 + static_cast<size_t>(b)] = 0xFF;
      return;
    }
  ADD_FAILURE() << "no Xing header with a frame count";
}

// A stated length past what the stream holds: a minute more (the segments then cannot reach
// their end), or far past what the file's bytes could hold at any bit rate (100 hours in a
// last granule position, 2^36 - 1 FLAC samples, 0xFFFFFFFF MP3 frames), which is not believed
// rather than refusing the file as too large for memory. The store keeps the frames really
// decoded.
TEST(StoreCodec, StatedLengthThatLiesKeepsTheFramesPresent) {
  const uint64_t hundredHours = static_cast<uint64_t>(100) * 3600;
  struct LyingCase {
    const char* Name;
    const char* FileName;
    const char* Options;
    void (*Edit)(std::vector<uint8_t>& file, uint64_t seconds);
    uint64_t Seconds;
  };
  const LyingCase cases[] = {
      {"Vorbis a minute more", "lying.ogg", "-c:a libvorbis -q:a 4",
       [](std::vector<uint8_t>& file, uint64_t seconds) { AddToLastGranule(file, seconds * kSourceRate); },
       60},
      {"Vorbis 100 hours more", "lying.ogg", "-c:a libvorbis -q:a 4",
       [](std::vector<uint8_t>& file, uint64_t seconds) { AddToLastGranule(file, seconds * kSourceRate); },
       hundredHours},
      {"Opus 100 hours more", "lying.opus", "-c:a libopus -b:a 64k",
       [](std::vector<uint8_t>& file, uint64_t seconds) { AddToLastGranule(file, seconds * 48000); },
       hundredHours},
      {"FLAC of 2^36 - 1 samples", "lying.flac", "-c:a flac",
       [](std::vector<uint8_t>& file, uint64_t) { StateMostFlacSamples(file); }, 0},
      {"MP3 of 0xFFFFFFFF frames", "lying.mp3", "-c:a libmp3lame -b:a 128k",
       [](std::vector<uint8_t>& file, uint64_t) { StateMostMp3Frames(file); }, 0},
  };
  for (const LyingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = MakeFixture(c.FileName, c.Options, 40);
    SampleStoreHandle honest = LoadSampleStore(path.c_str());
    ASSERT_GE(honest, 0);
    std::vector<uint8_t> honestBytes = StoreSampleBytes(GetSampleStore(honest));
    ReleaseSampleStore(honest);
    std::vector<uint8_t> file = ReadFileBytes(path);
    c.Edit(file, c.Seconds);
    SampleStoreHandle lying = LoadStoreFromBytes(file, std::string("edited-") + c.FileName);
    EXPECT_GE(lying, 0) << GetLastLoadFailureText();
    if (lying < 0) continue;
    std::vector<uint8_t> lyingBytes = StoreSampleBytes(GetSampleStore(lying));
    EXPECT_GE(lyingBytes.size(), honestBytes.size());
    EXPECT_LE(lyingBytes.size(), honestBytes.size() + 8192);
    EXPECT_TRUE(std::equal(honestBytes.begin(), honestBytes.end(), lyingBytes.begin()));
    ReleaseSampleStore(lying);
  }
}

// A cut-off stream keeps the frames decoded before the cut, exactly as the whole file has them.
TEST(StoreCodec, TruncatedStreamsKeepTheirFrames) {
  const char* fixtures[][2] = {{"cut.ogg", "-c:a libvorbis"},
                               {"cut.opus", "-c:a libopus"},
                               {"cut.mp3", "-c:a libmp3lame"},
                               {"cut.flac", "-c:a flac"}};
  for (const auto& [name, options] : fixtures) {
    SCOPED_TRACE(name);
    std::string whole = MakeFixture(name, options, 8);
    std::string cut = whole + ".cut";
    std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) * 3 / 5);
    SampleStoreHandle wholeHandle = LoadSampleStore(whole.c_str()), cutHandle = LoadSampleStore(cut.c_str());
    ASSERT_GE(wholeHandle, 0);
    ASSERT_GE(cutHandle, 0);
    std::vector<uint8_t> wholeBytes = StoreSampleBytes(GetSampleStore(wholeHandle));
    std::vector<uint8_t> cutBytes = StoreSampleBytes(GetSampleStore(cutHandle));
    EXPECT_GT(cutBytes.size(), wholeBytes.size() / 4);
    EXPECT_LT(cutBytes.size(), wholeBytes.size());
    // The decoder may finish the last packet before the cut differently; all before it agree.
    size_t compared = cutBytes.size() > 16384 ? cutBytes.size() - 16384 : 0;
    EXPECT_TRUE(std::equal(cutBytes.begin(), cutBytes.begin() + compared, wholeBytes.begin()));
    ReleaseSampleStore(wholeHandle);
    ReleaseSampleStore(cutHandle);
  }
}

// Decoders growing their buffer past the memory allowed give -1.
TEST(StoreCodec, OutOfMemoryGivesMinusOne) {
  ScopedStoreTuning tuning;
  GetStoreConfig()->ByteLimit = 20000;
  const char* fixtures[][2] = {
      {"small.ogg", "-c:a libvorbis"}, {"small.opus", "-c:a libopus"}, {"small.flac", "-c:a flac"}};
  for (const auto& [name, options] : fixtures) {
    SCOPED_TRACE(name);
    std::string path = MakeFixture(name, options);
    EXPECT_EQ(LoadSampleStore(path.c_str()), -1);
  }
}

}  // namespace
