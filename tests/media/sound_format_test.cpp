// The formats a sound can be made from: each integer width at its exact level, channel
// layouts on two speakers, and formats that make no sound.
#include <limits>

#include "tests/media/sound_fixture.h"
#include "tests/support/sound_inspect.h"

// Makes tiny sounds from hand-written bytes and compares the floats that the mixer puts out with
// the level those bytes stand for. The path is format block and samples to a handle, PlaySound on
// it, then PullMixer, which advances playback by the frames it pulls. A one-frame sound played
// looped repeats its level, so any pulled frame shows it. Sounds are mixed together while they
// play, so a case releases its own before the next begins. A format that cannot be played gives a
// negative handle and leaves nothing in the sound table.
TEST_F(SoundTest, EachIntegerWidthPlaysAtItsExactLevel) {
  struct Case {
    int Bits;
    std::vector<uint8_t> Frame;  // one stereo frame
    float Left;
    float Right;
  };
  // Samples are little-endian, left before right. The 16-bit pair 00 80 is -32768 and gives -1,
  // while ff 7f is 32767 and stays just below 1; the positive side of an integer format never
  // reaches full scale.
  const Case cases[] = {
      {8, {128, 255}, 0.0f, 127.0f / 128.0f},  // unsigned: silence is 128
      {8, {0, 192}, -1.0f, 0.5f},
      {16, {0x00, 0x80, 0xff, 0x7f}, -1.0f, 32767.0f / 32768.0f},
      {24, {0x01, 0x00, 0x00, 0xff, 0xff, 0xff}, 1.0f / 8388608.0f, -1.0f / 8388608.0f},  // low byte kept
      {24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, -1.0f, 0.5f},
      {32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, -1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bits);
    SoundHandle sound = MakePcmSound(2, 1000, c.Bits, c.Frame);
    ASSERT_GE(sound, 0);
    // Matches the sound's own rate, so one mixed frame is one source frame and no resampling can
    // alter the level.
    SetMixerOutputRate(1000);
    PlaySound(sound, MEDIA_PLAY_LOOPED);
    std::vector<float> mixed = PullMixer(2);
    EXPECT_EQ(mixed[0], c.Left);
    EXPECT_EQ(mixed[1], c.Right);
    ReleaseSound(sound);
  }
}

TEST_F(SoundTest, FloatSamplesAreHeldToFullScaleAndNaNIsSilence) {
  // Three stereo frames: 2 and -3 are cut to 1 and -1, NaN becomes 0, and minus infinity becomes
  // -1.
  const float samples[] = {0.25f, -0.5f, 2.0f, -3.0f, std::nanf(""), -std::numeric_limits<float>::infinity()};
  std::array<uint8_t, 18> format = MakeFormatBlock(3, 2, 1000, 32);
  SoundHandle sound = MakeSoundFromSamples(format.data(), samples, sizeof samples, 3);
  ASSERT_GE(sound, 0);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  // A NaN that got through would fail this comparison too, since NaN equals nothing.
  EXPECT_EQ(PullMixer(3), (std::vector<float>{0.25f, -0.5f, 1.0f, -1.0f, 0.0f, -1.0f}));
}

TEST_F(SoundTest, ChannelLayoutsReachBothSpeakers) {
  SetMixerOutputRate(1000);
  // The bytes are 0x2000, or 8192 / 32768 = 0.25. Both speakers must get that full level, not half
  // each.
  SoundHandle mono = MakePcmSound(1, 1000, 16, {0x00, 0x20});
  PlaySound(mono, MEDIA_PLAY_LOOPED);
  std::vector<float> mixed = PullMixer(1);
  EXPECT_EQ(mixed[0], 0.25f);
  EXPECT_EQ(mixed[1], 0.25f);
  ReleaseSound(mono);

  // Six channels, full scale on every one: the mix-down holds both sides at full scale, and
  // front left alone is heard only on the left.
  std::vector<uint8_t> loud(12, 0);
  std::vector<uint8_t> frontLeft(12, 0);
  // Sets the high byte only, so a sample is 0x7f00, about 0.992 of full scale; the bound of 0.9
  // below leaves a little room.
  for (int c = 0; c < 6; ++c) loud[2 * c + 1] = 0x7f;
  // Byte 1 is the high byte of the first channel: 0x4000 is half scale, and the other five
  // channels stay silent.
  frontLeft[1] = 0x40;
  for (const std::vector<uint8_t>* frame : {&loud, &frontLeft}) {
    SoundHandle surround = MakePcmSound(6, 1000, 16, *frame);
    ASSERT_GE(surround, 0);
    PlaySound(surround, MEDIA_PLAY_LOOPED);
    mixed = PullMixer(1);
    ReleaseSound(surround);
    EXPECT_LE(mixed[0], 1.0f);
    EXPECT_LE(mixed[1], 1.0f);
    if (frame == &loud) {
      EXPECT_GT(mixed[0], 0.9f);
      EXPECT_FLOAT_EQ(mixed[0], mixed[1]);
    } else {
      EXPECT_GT(mixed[0], 0.0f);
      EXPECT_EQ(mixed[1], 0.0f);
    }
  }
}

TEST_F(SoundTest, UnplayableFormatsMakeNoSound) {
  std::vector<uint8_t> bytes(64, 0);
  struct Case {
    const char* What;
    std::array<uint8_t, 18> Format;
  };
  std::array<uint8_t, 18> badBlockSize = MakeFormatBlock(1, 2, 44100, 16);
  // Byte 12 is the low byte of the block size. Two 16-bit channels need 4, so 3 contradicts the
  // rest of the block.
  badBlockSize[12] = 3;
  const Case cases[] = {
      {"12-bit", MakeFormatBlock(1, 2, 44100, 12)},
      {"64-bit float", MakeFormatBlock(3, 2, 44100, 64)},
      {"compressed tag", MakeFormatBlock(2, 2, 44100, 4)},
      {"extensible tag", MakeFormatBlock(0xFFFE, 2, 44100, 16)},
      {"no channels", MakeFormatBlock(1, 0, 44100, 16)},
      {"rate 0", MakeFormatBlock(1, 2, 0, 16)},
      {"block size not channels x bytes", badBlockSize},
  };
  for (const Case& c : cases) {
    EXPECT_LT(MakeSoundFromSamples(c.Format.data(), bytes.data(), 64, 3), 0) << c.What;
  }
  std::array<uint8_t, 18> good = MakeFormatBlock(1, 2, 44100, 16);
  EXPECT_LT(MakeSoundFromSamples(nullptr, bytes.data(), 64, 3), 0);
  // Missing samples are refused because 64 bytes are claimed; with a length of 0 the same null
  // pointer is accepted further down.
  EXPECT_LT(MakeSoundFromSamples(good.data(), nullptr, 64, 3), 0);
  EXPECT_LT(MakeSoundFromSamples(good.data(), bytes.data(), -1, 3), 0);
  EXPECT_LT(MakeSoundFromSamples(good.data(), bytes.data(), 64, 0), 0);
  // None of the refused calls may leave a half-made sound in the table.
  EXPECT_EQ(CountLiveSounds(), 0);

  // A trailing partial frame is dropped; an empty sound is a sound with no time.
  std::vector<uint8_t> ragged(4 * 1000 + 3, 0);
  std::array<uint8_t, 18> slow = MakeFormatBlock(1, 2, 1000, 16);
  SoundHandle partial =
      MakeSoundFromSamples(slow.data(), ragged.data(), static_cast<int64_t>(ragged.size()), 3);
  EXPECT_EQ(GetSoundTotalTimeMs(partial), 1000);
  SoundHandle empty = MakeSoundFromSamples(slow.data(), nullptr, 0, 3);
  ASSERT_GE(empty, 0);
  EXPECT_EQ(GetSoundTotalTimeMs(empty), 0);
  ReleaseSound(partial);
  SetMixerOutputRate(1000);
  // Looping has no frame to go back to here, yet play succeeds and the pull must return silence
  // with the position still at 0.
  EXPECT_EQ(PlaySound(empty, MEDIA_PLAY_LOOPED), 0);
  EXPECT_EQ(PullMixer(4), std::vector<float>(8, 0.0f));
  EXPECT_EQ(GetSoundCurrentTimeMs(empty), 0);
}
