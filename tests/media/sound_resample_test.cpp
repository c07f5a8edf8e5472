// A sound at a rate other than the output's: played at the right pitch with little error,
// tones above the output's Nyquist frequency removed, and the position counting its own frames.
#include "tests/media/sound_fixture.h"

static std::vector<uint8_t> MakeSinePcm16(int rate, double frequency, int frameCount, double amplitude) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < frameCount; ++i) {
    int v = static_cast<int>(std::lrint(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
    for (int c = 0; c < 2; ++c) {
      bytes.push_back(static_cast<uint8_t>(v & 0xff));
      bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
  }
  return bytes;
}

// Starts a silent sound at `outputRate` first, so that the output stays at that rate.
static void HoldOutputRate(int outputRate) {
  SoundHandle holder = MakePcmSound(2, outputRate, 16, std::vector<uint8_t>(4 * 64, 0));
  PlaySound(holder, MEDIA_PLAY_LOOPED);
  ASSERT_EQ(GetMixerOutputRate(), outputRate);
}

TEST_F(SoundTest, ResampledToneKeepsItsPitchAcrossTheLoop) {
  struct Case {
    int SourceRate;
    int OutputRate;
  };
  for (Case c : {Case{32000, 48000}, Case{44100, 48000}, Case{48000, 44100}, Case{22050, 44100}}) {
    SCOPED_TRACE(c.SourceRate);
    HoldOutputRate(c.OutputRate);
    // One second of a 1 kHz tone: whole cycles, so the loop back to frame 0 is seamless.
    SoundHandle tone =
        MakePcmSound(2, c.SourceRate, 16, MakeSinePcm16(c.SourceRate, 1000.0, c.SourceRate, 0.5));
    PlaySound(tone, MEDIA_PLAY_LOOPED);
    const int frames = c.OutputRate * 3 / 2;
    std::vector<float> mixed = PullMixer(frames);
    double largestError = 0.0;
    for (int i = 100; i < frames; ++i) {
      double expected = 0.5 * 32767.0 / 32768.0 * std::sin(2.0 * M_PI * 1000.0 * i / c.OutputRate);
      largestError = std::fmax(largestError, std::fabs(mixed[2 * i] - expected));
      ASSERT_EQ(mixed[2 * i], mixed[2 * i + 1]);
    }
    EXPECT_LT(largestError, 0.001) << "more than -60 dB of error";
    EXPECT_EQ(GetSoundPlayPositionFrames(tone), (int64_t)frames * c.SourceRate / c.OutputRate - c.SourceRate);
    ReleaseAllSounds();
  }
}

TEST_F(SoundTest, DownsamplingRemovesTonesTheOutputCannotCarry) {
  HoldOutputRate(44100);
  SoundHandle tone = MakePcmSound(2, 96000, 16, MakeSinePcm16(96000, 30000.0, 96000, 0.9));
  PlaySound(tone, MEDIA_PLAY_LOOPED);
  std::vector<float> mixed = PullMixer(44100);
  double energy = 0.0;
  for (int i = 1000; i < 44100; ++i) energy += static_cast<double>(mixed[2 * i]) * mixed[2 * i];
  double rms = std::sqrt(energy / (44100 - 1000));
  EXPECT_LT(rms, 0.0005) << "a 30 kHz tone folded back into the audible band";
}
