// Sounds that share their samples with an owner: the one hold the sound takes over is let
// go of exactly once, at the sound's release, at the kit's end, or at once when making fails.
#include "tests/media/sound_fixture.h"
#include "tests/support/sound_inspect.h"

namespace {

// Follows the one hold a sound has on samples it does not copy, by counting callbacks. A
// CountedOwner on the test's stack goes to the kit as an opaque pointer, and CountRelease adds one
// to it at each call. One test lets go through ReleaseSound and then through ReleaseAllSounds; the
// other makes creation fail. Each count must reach one before its owner leaves scope.
struct CountedOwner {
  int Releases = 0;
};

void CountRelease(void* owner) { static_cast<CountedOwner*>(owner)->Releases += 1; }

TEST_F(SoundTest, SharedSamplesPlayWhereTheyLieAndAreLetGoOfOnce) {
  std::vector<uint8_t> bytes = MakeIndexCodedPcm16(100);
  std::array<uint8_t, 18> format = MakeFormatBlock(1, 2, 1000, 16);
  CountedOwner owner;
  SoundHandle sound = MakeSoundFromSharedSamples(format.data(), bytes.data(),
                                                 static_cast<int64_t>(bytes.size()), 3, CountRelease, &owner);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(GetSoundSamples(sound), bytes.data()) << "no copy";
  // The output runs at the sound's own 1000 frames per second, so no resampling blurs the coded
  // indices and output frame 2 decodes to 2.
  SetMixerOutputRate(1000);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  std::vector<float> mixed = PullMixer(3);
  EXPECT_EQ(MixedFrameIndex(mixed, 2), 2);
  EXPECT_EQ(owner.Releases, 0) << "held while the sound lives";
  EXPECT_EQ(ReleaseSound(sound), 0);
  EXPECT_EQ(owner.Releases, 1);
  EXPECT_EQ(ReleaseSound(sound), -1);
  EXPECT_EQ(owner.Releases, 1) << "a second release of the handle lets go of nothing";

  CountedOwner left;
  MakeSoundFromSharedSamples(format.data(), bytes.data(), static_cast<int64_t>(bytes.size()), 3, CountRelease,
                             &left);
  EXPECT_EQ(ReleaseAllSounds(), 1);
  EXPECT_EQ(left.Releases, 1) << "the kit's end lets go of what is still held";
}

TEST_F(SoundTest, SharedSamplesThatCannotBecomeASoundAreLetGoOfAtOnce) {
  std::vector<uint8_t> bytes(64, 0);
  std::array<uint8_t, 18> good = MakeFormatBlock(1, 2, 1000, 16);
  std::array<uint8_t, 18> rateZero = MakeFormatBlock(1, 2, 0, 16);
  struct Case {
    const char* What;
    const uint8_t* Format;
    const void* Samples;
    int64_t ByteCount;
    int BufferCount;
  };
  // Each row spoils one argument and keeps the others usable, so a failure points at one check.
  const Case cases[] = {
      {"no format block", nullptr, bytes.data(), 64, 3},
      {"unplayable format", rateZero.data(), bytes.data(), 64, 3},
      {"no samples", good.data(), nullptr, 64, 3},
      {"negative size", good.data(), bytes.data(), -1, 3},
      {"no buffers", good.data(), bytes.data(), 64, 0},
  };
  for (const Case& c : cases) {
    CountedOwner owner;
    EXPECT_LT(
        MakeSoundFromSharedSamples(c.Format, c.Samples, c.ByteCount, c.BufferCount, CountRelease, &owner), 0)
        << c.What;
    EXPECT_EQ(owner.Releases, 1) << c.What;
  }
  // With a null callback nothing can be counted, so the negative result and the absence of a live
  // sound are what is checked.
  EXPECT_LT(MakeSoundFromSharedSamples(good.data(), bytes.data(), 64, 3, nullptr, nullptr), 0);
  EXPECT_EQ(CountLiveSounds(), 0);
}

}  // namespace
