// A sound at a rate other than the output's: played at the right pitch with little error,
// tones above the output's Nyquist frequency removed, the position counting its own frames, and
// a skip inside the loop heard as the rounds joined.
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

// Resampled, a looped sound with a skip sounds exactly as its rounds joined end to end and
// played straight: the filter reads across the skip and the loop back the frames that playback
// goes on with, also where a part of the round is shorter than the filter's reach.
TEST_F(SoundTest, AResampledSkipSoundsAsTheRoundsJoined) {
  const int rate = 44100, outputRate = 48000;
  struct Case {
    const char* Name;
    int64_t Start, SkipFrom, SkipTo, End;
  };
  const Case cases[] = {{"long parts", 1000, 1400, 3000, 3300},
                        {"parts of a few frames", 1000, 1010, 3000, 3007}};
  HoldOutputRate(outputRate);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> data = MakeIndexCodedPcm16(4000);
    std::vector<uint8_t> joined;
    const int64_t roundFrames = c.End - c.SkipTo + c.SkipFrom - c.Start;
    for (int64_t frames = 0; frames < 3000; frames += roundFrames) {
      joined.insert(joined.end(), data.begin() + c.SkipTo * 4, data.begin() + c.End * 4);
      joined.insert(joined.end(), data.begin() + c.Start * 4, data.begin() + c.SkipFrom * 4);
    }
    const int frames = 2500 * outputRate / rate;
    SoundHandle plain = MakePcmSound(2, rate, 16, joined);
    PlaySound(plain, MEDIA_PLAY_LOOPED);
    std::vector<float> expected = PullMixer(frames);
    ReleaseSound(plain);

    SoundHandle looped = MakePcmSound(2, rate, 16, data);
    SetSoundLoopStartFrame(looped, c.Start);
    SetSoundLoopEndFrame(looped, c.End);
    SetSoundLoopSkipFrames(looped, c.SkipFrom, c.SkipTo);
    SetSoundPlayPositionFrames(looped, c.SkipTo);
    PlaySound(looped, MEDIA_PLAY_LOOPED);
    std::vector<float> mixed = PullMixer(frames);
    ReleaseSound(looped);
    // The first frames differ: before the seek lie the frames before the skip's far side, before
    // the joined sound's start silence.
    const int settled = 64;
    int mismatches = 0;
    for (int i = 2 * settled; i < 2 * frames; ++i)
      mismatches += mixed[static_cast<size_t>(i)] != expected[static_cast<size_t>(i)];
    EXPECT_EQ(mismatches, 0);
  }
}
