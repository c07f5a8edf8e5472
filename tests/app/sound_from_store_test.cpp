// The player's sound shares its store's frames: no second copy, and the store released first
// (as every drop and every end does) leaves the sound playing them until its own release.
// The sanitizer build catches a block freed too early, freed twice or never freed.
#include <cstdlib>
#include <cstring>

#include "app/internal/dropped_file.h"
#include "spectrum/store/internal/add_sample_store.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/sound_inspect.h"

namespace {

// A store of `frameCount` index-coded stereo frames at `rate`.
SampleStoreHandle MakeIndexCodedStore(int64_t frameCount, uint32_t rate) {
  std::vector<uint8_t> pcm = MakeIndexCodedPcm16(frameCount);
  uint8_t* data = static_cast<uint8_t*>(std::malloc(pcm.size()));
  std::memcpy(data, pcm.data(), pcm.size());
  return AddSampleStore(WAVE_FORMAT_TAG_PCM, 2, rate, 16, data, static_cast<int64_t>(pcm.size()));
}

// The source frames that the next `count` mixed frames name.
std::vector<int64_t> PullPlayedFrames(int count) {
  return PlayedFrames(PullMixer(count), 0, static_cast<size_t>(count));
}

TEST_F(SoundTest, SoundPlaysTheStoresFramesAfterTheStoreIsReleased) {
  SampleStoreHandle store = MakeIndexCodedStore(300, 1000);
  ASSERT_GE(store, 0);
  const uint8_t* frames = GetSampleStore(store)->Samples;
  SoundHandle sound = MakeSoundFromStore(store, SOUND_BUFFER_COUNT);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(GetSoundSamples(sound), frames) << "the sound shares the store's block";
  SetMixerOutputRate(1000);
  SetSoundLoopStartMs(sound, 100);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(PullPlayedFrames(50), CountFrames(0, 50));

  ASSERT_EQ(ReleaseSampleStore(store), 0);
  EXPECT_EQ(GetSampleStore(store), nullptr);
  std::vector<int64_t> expected = CountFrames(50, 300);
  std::vector<int64_t> loop = CountFrames(100, 300);
  expected.insert(expected.end(), loop.begin(), loop.end());
  EXPECT_EQ(PullPlayedFrames(450), expected) << "the released store's frames play on, loop and all";
  EXPECT_EQ(ReleaseSound(sound), 0);
}

TEST_F(SoundTest, EitherReleaseOrderAndAFailedMakingFreeTheBlockOnce) {
  SampleStoreHandle store = MakeIndexCodedStore(10, 1000);
  SoundHandle sound = MakeSoundFromStore(store, SOUND_BUFFER_COUNT);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(ReleaseSound(sound), 0);
  EXPECT_EQ(GetSampleStore(store)->Samples[4 * 9], 9) << "the store still holds its frames";
  EXPECT_EQ(ReleaseSampleStore(store), 0);

  // A store the mixer cannot play (rate 0): the hold given with it comes back at once.
  SampleStoreHandle unplayable = MakeIndexCodedStore(10, 0);
  ASSERT_GE(unplayable, 0);
  EXPECT_LT(MakeSoundFromStore(unplayable, SOUND_BUFFER_COUNT), 0);
  EXPECT_EQ(ReleaseSampleStore(unplayable), 0);
  EXPECT_LT(MakeSoundFromStore(unplayable, SOUND_BUFFER_COUNT), 0);
  EXPECT_EQ(CountLiveSounds(), 0);
}

}  // namespace
