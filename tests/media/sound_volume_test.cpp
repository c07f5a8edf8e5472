// The loudness of the kit volume: attenuation and amplitude factor of the player's volumes,
// and the factor as it reaches the mixed samples.
#include "media/core/internal/loudness.h"
#include "tests/media/sound_fixture.h"

// Checks the volume law first as plain arithmetic and then as it shapes mixed samples. The law
// turns a volume into hundredths of a decibel and that into an amplitude factor; 200 gives -527,
// and 10^(-527/2000) is about 0.545. The second test plays a constant level, so a change in the
// output can come only from the volume.
TEST(SoundVolumeLaw, AttenuationAndFactorOfTheKitVolumes) {
  struct Case {
    int Volume;
    int Attenuation;
    double Factor;
    double Tolerance;
  };
  const Case cases[] = {
      {255, 0, 1.0, 0.0},           {200, -527, 0.545, 0.0005},
      {150, -1152, 0.265, 0.0005},  {100, -2032, 0.0964, 0.00005},
      {20, -5527, 0.0017, 0.00005}, {4, -9022, 0.00003, 0.000005},
      {2, -10000, 0.00001, 1e-9},   {0, -10000, 0.00001, 1e-9},
      {-7, -10000, 0.00001, 1e-9},  {1000, 0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Volume);
    EXPECT_EQ(ComputeVolumeAttenuation(c.Volume), c.Attenuation);
    EXPECT_NEAR(ComputeVolumeAmplitude(c.Volume), c.Factor, c.Tolerance);
  }
  // Truncation toward zero, not rounding: 5000 x log10(200/255) is -527.5...
  EXPECT_EQ(ComputeVolumeAttenuation(254), (int)std::trunc(5000.0 * std::log10(254.0 / 255.0)));
}

TEST_F(SoundTest, VolumeScalesThePlayingSoundAndStaysThroughStopSeekAndLoopStart) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 48000; ++i) {
    bytes.push_back(0x00);
    bytes.push_back(0x40);  // 16384 in both channels: half scale
    bytes.push_back(0x00);
    bytes.push_back(0x40);
  }
  SoundHandle sound = MakePcmSound(2, 44100, 16, bytes);
  ASSERT_GE(sound, 0);
  ASSERT_EQ(PlaySound(sound, MEDIA_PLAY_LOOPED), 0);
  EXPECT_EQ(PullMixer(16)[0], 0.5f) << "a new sound plays at factor 1";

  ASSERT_EQ(SetSoundVolume(sound, 200), 0);
  // The loop below needs these consecutive frames from one pull, starting right after the change.
  std::vector<float> ramp = PullMixer(1000);
  const float target = 0.5f * ComputeVolumeAmplitude(200);
  EXPECT_FLOAT_EQ(ramp[2 * 999], target) << "the change is complete within a few milliseconds";
  // The first step is taken from the old level 0.5, so a jump on the very first frame counts too.
  float largestStep = std::fabs(ramp[0] - 0.5f);
  for (int i = 1; i < 1000; ++i)
    largestStep = std::fmax(largestStep, std::fabs(ramp[2 * i] - ramp[2 * i - 2]));
  // The whole drop is about 0.2275, so no step may exceed about 0.0045: the ramp needs more than
  // 50 frames.
  EXPECT_LT(largestStep, (0.5f - target) / 50.0f) << "the level ramps instead of jumping";

  StopSound(sound, MEDIA_STOP_AT_ONCE);
  SetSoundCurrentTimeMs(sound, 10);
  SetSoundLoopStartMs(sound, 5);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_FLOAT_EQ(PullMixer(1)[0], target) << "the volume stays with the sound";

  StopSound(sound, MEDIA_STOP_AT_ONCE);
  SetSoundVolume(sound, 0);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  // Volume 0 still leaves the factor 0.00001, and the first frame must have it without a ramp.
  EXPECT_FLOAT_EQ(PullMixer(1)[0], 0.5f * 0.00001f) << "a stopped sound takes its new volume at once";
}
