// A sound's times follow its play position in the data, and seeks outside it land on frame 0.
#include <climits>

#include "tests/media/sound_fixture.h"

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
  for (int64_t ms : {static_cast<int64_t>(-1), static_cast<int64_t>(3002), INT64_MAX, INT64_MIN}) {
    SetSoundCurrentTimeMs(sound, 1000);
    EXPECT_EQ(SetSoundCurrentTimeMs(sound, ms), 0);
    EXPECT_EQ(GetSoundPlayPositionFrames(sound), 0) << ms;
  }
}
