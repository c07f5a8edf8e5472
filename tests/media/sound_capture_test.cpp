// The scripted backend's capture: virtual time pulls exactly the frames it covers, at the
// sound's own rate, so an index-coded sound shows every loop, seek, stop and play.
#include "media/script/internal/script_audio.h"
#include "media/script/script.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/sound_inspect.h"

// Source frames named by captured frames [first, first + count); silence reads as frame 0.
static std::vector<int64_t> CapturedFrames(int64_t first, int64_t count) {
  std::vector<int64_t> frames;
  for (int64_t i = first; i < first + count; ++i) {
    // The two channels together name the source frame, so both are needed to decode it.
    frames.push_back(DecodeIndexCodedFrame(GetCapturedPcm16(i, 0), GetCapturedPcm16(i, 1)));
  }
  return frames;
}

static std::vector<int64_t> Join(std::vector<int64_t> a, const std::vector<int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SoundCapture, VirtualTimeShowsLoopSeekStopAndPlayFrameByFrame) {
  ResetScript();
  ASSERT_EQ(InitMediaKit(), 0);
  // 8000 frames at 8000 per second: a millisecond is 8 frames; the loop starts at frame 4000.
  SoundHandle sound = MakePcmSound(2, 8000, 16, MakeIndexCodedPcm16(8000));
  ASSERT_GE(sound, 0);
  SetSoundLoopStartMs(sound, 500);
  SetSoundCurrentTimeMs(sound, 900);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(GetCapturedFrameRate(), 8000) << "the capture follows the sound's rate";

  // 900 ms is frame 7200. Of the 2400 frames pulled, 800 reach the end of the data and 1600 run
  // from 4000 to 5600, which reads as 700 ms.
  WaitMilliseconds(300);
  ASSERT_EQ(GetCapturedFrameCount(), 2400);
  EXPECT_EQ(CapturedFrames(0, 2400), Join(CountFrames(7200, 8000), CountFrames(4000, 5600)))
      << "the loop wrap";
  EXPECT_EQ(GetSoundCurrentTimeMs(sound), 700);

  StopSound(sound, MEDIA_STOP_AT_ONCE);
  // Time still fills the capture while the sound is stopped, so later captured positions include
  // these 800 silent frames, though the sound stays at frame 5600.
  WaitMilliseconds(100);
  EXPECT_EQ(CapturedFrames(2400, 800), std::vector<int64_t>(800, 0)) << "silence while stopped";
  EXPECT_EQ(GetSoundPlayPositionFrames(sound), 5600);

  PlaySound(sound, MEDIA_PLAY_LOOPED);
  WaitMilliseconds(50);
  EXPECT_EQ(CapturedFrames(3200, 400), CountFrames(5600, 6000)) << "play continues from the stop";

  StopSound(sound, MEDIA_STOP_AT_ONCE);
  SetSoundCurrentTimeMs(sound, 100);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  // A present is 1/60 s: 133 1/3 frames, so three presents cover exactly 400.
  for (int i = 0; i < 3; ++i) {
    PresentBackBuffer();
    // The fraction is carried from present to present: the counts grow by 133, 266 and 400.
    // Rounding down each time would end at 399.
    EXPECT_EQ(GetCapturedFrameCount(), 3600 + (i + 1) * 400 / 3);
  }
  EXPECT_EQ(CapturedFrames(3600, 400), CountFrames(800, 1200)) << "play continues from the seek";

  EXPECT_EQ(EndMediaKit(), 0);
  // The sound is deliberately left unreleased, so the close finds one.
  EXPECT_EQ(GetSoundsLeftAtClose(), 1);
  EXPECT_EQ(GetSoundPlayPositionFrames(sound), -1) << "the kit's end frees every sound";
  EXPECT_EQ(CountLiveSounds(), 0);
}

TEST(SoundCapture, FullVolumeReproducesEightAndTwentyFourBitSamplesExactly) {
  ResetScript();
  ASSERT_EQ(InitMediaKit(), 0);
  std::vector<uint8_t> eight;
  std::vector<uint8_t> twentyFour;
  for (int i = 0; i < 1000; ++i) {
    // 7 is odd, so the wrapped product runs through all 256 byte values.
    eight.push_back(static_cast<uint8_t>(i * 7));
    // Spreads the values from -4194304 up to 4174319, about half scale either way. The check below
    // repeats the formula, so both must change together.
    int32_t v = (i * 8377) % 8388608 - 4194304;
    for (int b = 0; b < 3; ++b)
      twentyFour.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
  }
  // 1000 frames at 1000 per second: a wait of 1000 ms captures one complete pass.
  SoundHandle mono8 = MakePcmSound(1, 1000, 8, eight);
  SoundHandle mono24 = MakePcmSound(1, 1000, 24, twentyFour);
  PlaySound(mono8, MEDIA_PLAY_LOOPED);
  WaitMilliseconds(1000);
  // Stopped before the second sound starts, otherwise the two would be mixed in captured frames
  // 1000 to 1999.
  StopSound(mono8, MEDIA_STOP_AT_ONCE);
  PlaySound(mono24, MEDIA_PLAY_LOOPED);
  WaitMilliseconds(1000);
  ASSERT_EQ(GetCapturedFrameCount(), 2000);
  for (int i = 0; i < 1000; ++i) {
    // Exact equality is fair here: dividing by a power of two loses nothing, and a float holds any
    // 24-bit sample.
    ASSERT_EQ(GetCapturedSample(i, 0), ((int)eight[i] - 128) / 128.0f) << i;
    ASSERT_EQ(GetCapturedSample(i, 1), GetCapturedSample(i, 0));
    int32_t v = (i * 8377) % 8388608 - 4194304;
    ASSERT_EQ(GetCapturedSample(1000 + i, 0), v / 8388608.0f) << i;
  }
  ReleaseSound(mono8);
  ReleaseSound(mono24);
  EndMediaKit();
  EXPECT_EQ(GetSoundsLeftAtClose(), 0);
}
