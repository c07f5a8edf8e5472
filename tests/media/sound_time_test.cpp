// Milliseconds to frames and back: floor of the exact product for every 64-bit input.
#include <climits>

#include "media/core/internal/sound_time.h"
#include "sound_fixture.h"

TEST(SoundTime, MillisecondsToFramesIsTheFloorOfTheExactProduct) {
  struct Case {
    int64_t Ms;
    int64_t Rate;
    int64_t Frames;
  };
  const Case cases[] = {
      {0, 44100, 0},
      {1, 44100, 44},
      {62003, 44100, 2734332},  // 2734332.3
      {1000, 22050, 22050},
      {-1, 44100, -45},  // floor, not truncation
      {-1000, 48000, -48000},
      {INT64_MAX / 1000, 1000, INT64_MAX / 1000},
      {INT64_MAX, 1000, INT64_MAX},
      {INT64_MAX, 44100, INT64_MAX},  // product far past 64 bits: held, not wrapped
      {INT64_MIN, 44100, INT64_MIN},
      {INT64_MAX / 44100, 44100, (int64_t)((__int128)(INT64_MAX / 44100) * 44100 / 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ms);
    EXPECT_EQ(ConvertMsToFrames(c.Ms, c.Rate), c.Frames);
  }
  EXPECT_EQ(ConvertFramesToMs(44099, 44100), 999);
  EXPECT_EQ(ConvertFramesToMs(INT64_MAX, 8000), (int64_t)((__int128)INT64_MAX * 1000 / 8000));
}

TEST_F(SoundTest, TimesFollowThePositionInTheData) {
  SoundHandle sound = MakePcmSound(2, 44100, 16, MakeIndexCodedPcm16(44100 * 3 + 50));
  ASSERT_GE(sound, 0);
  EXPECT_EQ(GetSoundTotalTimeMs(sound), 3001);
  EXPECT_EQ(GetSoundCurrentTimeMs(sound), 0);
  SetSoundCurrentTimeMs(sound, 2500);
  EXPECT_EQ(GetSoundPlayPositionFrames(sound), 110250);
  EXPECT_EQ(GetSoundCurrentTimeMs(sound), 2500);
  SetSoundCurrentTimeMs(sound, 1);
  EXPECT_EQ(GetSoundPlayPositionFrames(sound), 44);
  EXPECT_EQ(GetSoundCurrentTimeMs(sound), 0) << "44 frames are 0.997 ms";
  // Seeks outside the data, of any size, land on frame 0.
  for (int64_t ms : {(int64_t)-1, (int64_t)3002, INT64_MAX, INT64_MIN}) {
    SetSoundCurrentTimeMs(sound, 1000);
    EXPECT_EQ(SetSoundCurrentTimeMs(sound, ms), 0);
    EXPECT_EQ(GetSoundPlayPositionFrames(sound), 0) << ms;
  }
}
