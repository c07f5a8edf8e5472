// The spectrum bars as presented on the scripted backend: nothing for silence or an
// undecodable store, and a tone's bar standing in its band's column at its height, whatever
// the store's integer width.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/media.h"
#include "media/script/script.h"
#include "spectrum/spectrum_bars.h"
#include "tests/spectrum/band_test_stores.h"

namespace {

// Runs one kit with the band buffer made, as the player's start-up leaves it.
class SpectrumBarsPictureTest : public BandStoreTest {
 protected:
  void SetUp() override {
    ResetScript();
    ASSERT_EQ(CreateSpectrumBandBuffer(), 0);
    ASSERT_EQ(InitMediaKit(), 0);
  }
  void TearDown() override {
    ReleaseSound(sound_);
    EndMediaKit();
    ReleaseSpectrumBandBuffer();
    BandStoreTest::TearDown();
  }
  // Makes the playable sound of a store, as the player does after a drop.
  SoundHandle MakeSound(SampleStoreHandle store) {
    const SampleStore* s = GetSampleStore(store);
    uint8_t format[WAVE_FORMAT_BLOCK_BYTES];
    GetSampleStoreFormatBlock(s, format);
    sound_ = MakeSoundFromSamples(format, s->Samples, s->FrameCount * s->BlockSize, 3);
    return sound_;
  }
  // Clears, draws the bars and presents: the picture shown.
  const uint32_t* DrawAndPresent(SampleStoreHandle store, SoundHandle sound) {
    ClearDrawTarget();
    DrawSpectrumBars(store, sound);
    PresentBackBuffer();
    return GetLastPresentedPicture();
  }
  SoundHandle sound_ = -1;
};

// Cosines of amplitude `amplitude` on the given bins of a 4096-frame window, so each lands in
// one band with the value amplitude / 204.8.
double Cosines(int64_t n, const std::vector<int32_t>& bins, double amplitude) {
  double x = 0.0;
  for (int32_t bin : bins) x += amplitude * std::cos(2.0 * M_PI * bin * static_cast<double>(n) / 4096.0);
  return x;
}

// Stereo frames with the left and the right channel's own cosines, at full scale 2^(bits - 1).
std::vector<int32_t> WideTones(int64_t frames, const std::vector<int32_t>& leftBins,
                               const std::vector<int32_t>& rightBins, double amplitude, int bits) {
  const double fullScale = static_cast<double>((static_cast<int64_t>(1) << (bits - 1)) - 1);
  std::vector<int32_t> samples(static_cast<size_t>(frames) * 2);
  for (int64_t n = 0; n < frames; n++) {
    samples[2 * n] = static_cast<int32_t>(std::lround(Cosines(n, leftBins, amplitude) * fullScale));
    samples[2 * n + 1] = static_cast<int32_t>(std::lround(Cosines(n, rightBins, amplitude) * fullScale));
  }
  return samples;
}

std::vector<int16_t> Tones(int64_t frames, const std::vector<int32_t>& leftBins,
                           const std::vector<int32_t>& rightBins, double amplitude) {
  std::vector<int32_t> wide = WideTones(frames, leftBins, rightBins, amplitude, 16);
  return std::vector<int16_t>(wide.begin(), wide.end());
}

TEST_F(SpectrumBarsPictureTest, SilenceAndFailuresDrawNothing) {
  SampleStoreHandle silence = MakeStore16(2, std::vector<int16_t>(44100 * 2, 0));
  EXPECT_EQ(CountLitPixels(DrawAndPresent(silence, MakeSound(silence)), 0, 0, 1920, 1080, 0), 0);
  SampleStoreHandle deepSilence = MakeStore(2, 24, std::vector<uint8_t>(44100 * 6, 0));
  EXPECT_EQ(CountLitPixels(DrawAndPresent(deepSilence, -1), 0, 0, 1920, 1080, 0), 0);
  // The analysis leaves the bands alone for a handle that names no store: the bars of the
  // store drawn before must not stay.
  SampleStoreHandle tone = MakeStore16(2, Tones(44100, {300}, {300}, 0.4));
  ASSERT_GT(CountLitPixels(DrawAndPresent(tone, -1), 0, 0, 1920, 1080, 0), 0);
  EXPECT_EQ(CountLitPixels(DrawAndPresent(-1, -1), 0, 0, 1920, 1080, 0), 0);
}

// The same tones at every integer width stand in the same columns at the same height.
TEST_F(SpectrumBarsPictureTest, ToneStandsInItsBandsColumn) {
  // Bin 700 is in band 3 (bins 614 to 819); bin 1950 in band 9, the bar cut at the right edge.
  // One tone on each channel: the bars show their mix, each at half its channel's amplitude.
  const double amplitude = 0.4;
  const double height = 16200.0 * std::pow(amplitude / 204.8, 0.75);
  for (int bits : {16, 24, 32}) {
    SCOPED_TRACE(testing::Message() << bits << "-bit");
    SampleStoreHandle store = bits == 16
                                  ? MakeStore16(2, Tones(44100, {700}, {1950}, 2 * amplitude))
                                  : MakeStoreWide(2, static_cast<uint16_t>(bits),
                                                  WideTones(44100, {700}, {1950}, 2 * amplitude, bits));
    ReleaseSound(sound_);
    const uint32_t* picture = DrawAndPresent(store, MakeSound(store));

    ScriptBox band3 = FindLitBox(picture, 419, 0, 837, 1080, 0);
    ASSERT_TRUE(band3.Found);
    EXPECT_EQ(band3.Left, 627);
    EXPECT_EQ(band3.Right, 733);
    EXPECT_NEAR(band3.Top, 1080.0 - height, 1.0);
    EXPECT_EQ(band3.Bottom, 1080);

    ScriptBox band9 = FindLitBox(picture, 1780, 0, 1920, 1080, 0);
    ASSERT_TRUE(band9.Found);
    EXPECT_EQ(band9.Left, 1883);
    EXPECT_EQ(band9.Right, 1920);
    EXPECT_NEAR(band9.Top, 1080.0 - height, 1.0);

    EXPECT_EQ(CountLitPixels(picture, 0, 0, 419, 1080, 0), 0);
    EXPECT_EQ(CountLitPixels(picture, 837, 0, 1780, 1080, 0), 0);
  }
}

// The window follows the play position: silence first, the tone from one second on.
TEST_F(SpectrumBarsPictureTest, BarsFollowThePlayPosition) {
  std::vector<int16_t> samples(44100 * 2, 0);
  std::vector<int16_t> tone = Tones(44100, {300}, {300}, 0.4);
  samples.insert(samples.end(), tone.begin(), tone.end());
  SampleStoreHandle store = MakeStore16(2, samples);
  SoundHandle sound = MakeSound(store);
  EXPECT_EQ(CountLitPixels(DrawAndPresent(store, sound), 0, 0, 1920, 1080, 0), 0);
  ASSERT_EQ(SetSoundCurrentTimeMs(sound, 1000), 0);
  ScriptBox bar = FindLitBox(DrawAndPresent(store, sound), 0, 0, 1920, 1080, 0);
  ASSERT_TRUE(bar.Found);
  EXPECT_EQ(bar.Left, 209);  // bin 300 is in band 1
  EXPECT_EQ(bar.Right, 314);
  // With no sound the position is -1, read as frame 0: silence again.
  EXPECT_EQ(CountLitPixels(DrawAndPresent(store, -1), 0, 0, 1920, 1080, 0), 0);
}

}  // namespace
