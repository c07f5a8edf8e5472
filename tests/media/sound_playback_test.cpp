// Playback through the mixer with index-coded sounds: the loop at the loop end or the end of the
// data, play, stop and seek, and what the mixed frames show of each.
#include "tests/media/sound_fixture.h"

// Plays sounds whose samples encode their own frame number, so the mixed output tells exactly
// which source frame was heard when. A test sets loop points and position, calls PlaySound, pulls
// frames with PullMixer and compares the decoded numbers with CountFrames or LoopFrames. Each pull
// moves the position on, so consecutive pulls in a test depend on one another and cannot be
// reordered. The output rate is set to the sound's rate to keep mixed and source frames one to
// one. Silence decodes as frame 0, so checks for silence that must be unambiguous compare the raw
// floats.
TEST_F(SoundTest, LoopContinuesAtTheLoopStartWithoutGapOrRepeat) {
  // 1000 frames at 1000 frames per second: one frame per millisecond.
  SoundHandle sound = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(1000));
  ASSERT_GE(sound, 0);
  SetMixerOutputRate(1000);
  ASSERT_EQ(SetSoundLoopStartMs(sound, 600), 0);
  ASSERT_EQ(SetSoundCurrentTimeMs(sound, 990), 0);
  ASSERT_EQ(PlaySound(sound, MEDIA_PLAY_LOOPED), 0);
  std::vector<float> mixed = PullMixer(820);
  std::vector<int64_t> expected = CountFrames(990, 1000);
  // Three loop passes are more than needed; the list is then cut to 820: 10 frames up to the end,
  // 800 for two passes, and 10 of the third.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<int64_t> loop = CountFrames(600, 1000);
    expected.insert(expected.end(), loop.begin(), loop.end());
  }
  expected.resize(820);
  EXPECT_EQ(PlayedFrames(mixed, 0, 820), expected);
  // The position is the next frame to play: the last one heard was 609.
  EXPECT_EQ(GetSoundPlayPositionFrames(sound), 610);
  EXPECT_EQ(GetSoundCurrentTimeMs(sound), 610) << "after the loop the time counts on from the loop start";
}

// The frames a sound plays from `from` when its passes run from `start` up to `end`.
static std::vector<int64_t> LoopFrames(int64_t from, int64_t start, int64_t end, size_t count) {
  std::vector<int64_t> frames;
  // Goes back when the next frame would be the end, so the end itself is never listed. It needs a
  // start position below the end; from beyond it the wrap would not be met.
  for (int64_t f = from; frames.size() < count; f = f + 1 == end ? start : f + 1) frames.push_back(f);
  return frames;
}

TEST_F(SoundTest, LoopEndWrapsToTheLoopStartOrLeavesTheEndOfTheData) {
  struct Case {
    const char* Name;
    int Rate;
    int64_t Frames;
    int64_t StartMs, EndMs, SeekMs;
    int64_t PassEnd;  // the frame playback goes back from
  };
  // The loop end counts if it lies after the effective start and before the total time. Otherwise
  // a pass runs to the last frame of the data, and PassEnd equals Frames.
  const Case cases[] = {
      {"end after the start", 1000, 1000, 600, 700, 690, 700},
      {"end on the start", 1000, 1000, 600, 600, 990, 1000},
      {"end before the start", 1000, 1000, 600, 100, 990, 1000},
      {"negative end", 1000, 1000, 600, -5, 990, 1000},
      {"end at the total time", 1000, 1000, 600, 1000, 990, 1000},
      {"end past the data", 1000, 1000, 600, INT64_MAX, 990, 1000},
      {"start outside the data, end inside", 1000, 1000, 5000, 10, 5, 10},
      // 44,130 frames are 1000.68 ms: an end at the total time of 1000 ms keeps the last 30 frames.
      {"end at a total time that is no whole frame", 44100, 44130, 999, 1000, 999, 44130},
      // 999 ms lie at frame 44055.9: the first frame whose time reaches them is 44056.
      {"end at the first frame that reaches it", 44100, 44130, 10, 999, 998, 44056},
      {"end at 1401 ms of 44.1 kHz", 44100, 88200, 1000, 1401, 1400, 61785},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SoundHandle sound = MakePcmSound(2, c.Rate, 16, MakeIndexCodedPcm16(c.Frames));
    SetMixerOutputRate(c.Rate);
    ASSERT_EQ(SetSoundLoopStartMs(sound, c.StartMs), 0);
    ASSERT_EQ(SetSoundLoopEndMs(sound, c.EndMs), 0);
    SetSoundCurrentTimeMs(sound, c.SeekMs);
    PlaySound(sound, MEDIA_PLAY_LOOPED);
    // Seeks round down to a frame: 999 ms at 44100 is 44055.9 and starts at 44055. The loop end
    // rounds the other way, to 44056.
    const int64_t from = c.SeekMs * c.Rate / 1000;
    // A start beyond the data falls back to frame 0, as with 5000 ms in a sound of 1000 frames.
    const int64_t start = c.StartMs * c.Rate / 1000 < c.Frames ? c.StartMs * c.Rate / 1000 : 0;
    // The rest of the first pass, two full passes and 7 frames more, so two wraps from the loop
    // end are seen. The first case gives 10 + 200 + 7 = 217.
    const size_t count = static_cast<size_t>(c.PassEnd - from + 2 * (c.PassEnd - start) + 7);
    std::vector<int64_t> played;
    for (size_t i = 0; i < count; ++i) {
      // Pulls one frame at a time so that the position and the time can be checked after each of
      // them.
      played.push_back(MixedFrameIndex(PullMixer(1), 0));
      // The wrap happens as soon as the last frame of a pass has been played, so a reader never
      // sees the position resting on the end.
      ASSERT_LT(GetSoundPlayPositionFrames(sound), c.PassEnd);
      // Where the loop end is in effect the reported time stays below it: at 44.1 kHz frame 61784
      // still reads 1400 ms, and frame 61785 would read 1401. Passes that run to the end of the
      // data have no such limit.
      ASSERT_LT(GetSoundCurrentTimeMs(sound), c.PassEnd == c.Frames ? INT64_MAX : c.EndMs);
    }
    EXPECT_EQ(played, LoopFrames(from, start, c.PassEnd, count));
    ReleaseSound(sound);
  }
}

TEST_F(SoundTest, LoopEndMovedWhilePlaying) {
  SoundHandle sound = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(1000));
  SetMixerOutputRate(1000);
  SetSoundLoopStartMs(sound, 600);
  SetSoundLoopEndMs(sound, 900);
  SetSoundCurrentTimeMs(sound, 795);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(PlayedFrames(PullMixer(5), 0, 5), CountFrames(795, 800));
  // The position is 800, so 800 to 804 are played before the wrap and 600 to 604 after it, which
  // leaves the position at 605.
  SetSoundLoopEndMs(sound, 805);
  EXPECT_EQ(PlayedFrames(PullMixer(10), 0, 10), LoopFrames(800, 600, 805, 10)) << "an end ahead is met";
  // The new end is exactly the current position 605; frame 605 must not be heard, and playback
  // returns to 600 first.
  SetSoundLoopEndMs(sound, 605);
  EXPECT_EQ(PlayedFrames(PullMixer(6), 0, 6), LoopFrames(600, 600, 605, 6)) << "one at the position, at once";
  SetSoundCurrentTimeMs(sound, 700);
  // The position 700 is already past the new end. 300 frames run to the end of the data, then 10
  // from the loop start, leaving 610.
  SetSoundLoopEndMs(sound, 650);
  EXPECT_EQ(PlayedFrames(PullMixer(310), 0, 310), LoopFrames(700, 600, 1000, 310))
      << "an end behind plays on to the end of the data, then wraps at the end";
  // Now the end lies ahead again: 40 frames up to 649, then 20 from 600.
  EXPECT_EQ(PlayedFrames(PullMixer(60), 0, 60), LoopFrames(610, 600, 650, 60));
}

TEST_F(SoundTest, LoopStartOutsideTheDataLoopsToTheFirstFrame) {
  // The sound lasts 100 ms, so 100 is the first time outside it. The two extreme values would
  // overflow 64 bits if multiplied by the rate, so they must be recognised as outside before that.
  for (int64_t loopStartMs : {static_cast<int64_t>(-5), static_cast<int64_t>(100), static_cast<int64_t>(5000),
                              INT64_MIN, INT64_MAX}) {
    SCOPED_TRACE(loopStartMs);
    SoundHandle sound = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(100));
    SetMixerOutputRate(1000);
    SetSoundLoopStartMs(sound, loopStartMs);
    SetSoundCurrentTimeMs(sound, 98);
    PlaySound(sound, MEDIA_PLAY_LOOPED);
    EXPECT_EQ(PlayedFrames(PullMixer(5), 0, 5), (std::vector<int64_t>{98, 99, 0, 1, 2}));
    ReleaseSound(sound);
  }
}

TEST_F(SoundTest, PlayStopAndSeekContinueWhereTheyShould) {
  SoundHandle sound = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(1000));
  SetMixerOutputRate(1000);
  // Three pulls on a stopped sound give silence and must not move it, or the next check would not
  // begin at frame 0.
  EXPECT_EQ(PlayedFrames(PullMixer(3), 0, 3), (std::vector<int64_t>{0, 0, 0})) << "a new sound is stopped";
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(PlayedFrames(PullMixer(10), 0, 10), CountFrames(0, 10)) << "and starts at the beginning";

  // A second play on a playing sound succeeds but neither restarts it nor adds a second voice.
  EXPECT_EQ(PlaySound(sound, MEDIA_PLAY_LOOPED), 0);
  std::vector<float> mixed = PullMixer(10);
  EXPECT_EQ(PlayedFrames(mixed, 0, 10), CountFrames(10, 20)) << "play on a playing sound changes nothing";
  EXPECT_EQ(mixed[2 * 9 + 1], 0.0f) << "no second play overlaps the first";

  EXPECT_EQ(StopSound(sound, MEDIA_STOP_AT_ONCE), 0);
  EXPECT_EQ(PullMixer(4), std::vector<float>(8, 0.0f)) << "stop is immediate";
  // The four frames pulled while stopped did not count: 10 and 10 were played before the stop.
  EXPECT_EQ(GetSoundPlayPositionFrames(sound), 20);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(PlayedFrames(PullMixer(5), 0, 5), CountFrames(20, 25)) << "play continues from the stop";

  StopSound(sound, MEDIA_STOP_AT_ONCE);
  SetSoundCurrentTimeMs(sound, 700);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(PlayedFrames(PullMixer(5), 0, 5), CountFrames(700, 705)) << "play continues from the seek";
  // The loop start matters at the next wrap only, so playback runs on from 705.
  EXPECT_EQ(SetSoundLoopStartMs(sound, 100), 0);
  EXPECT_EQ(PlayedFrames(PullMixer(5), 0, 5), CountFrames(705, 710))
      << "a new loop start leaves the position";
  EXPECT_EQ(PlaySound(sound, 1), -1) << "only the looped play type is offered";
  EXPECT_EQ(StopSound(sound, 2), -1);
}

TEST_F(SoundTest, ReleasedHandlesNameNoSoundEvenWhenTheirSlotIsTakenAgain) {
  SoundHandle first = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(100));
  ASSERT_GE(first, 0);
  SetMixerOutputRate(1000);
  PlaySound(first, MEDIA_PLAY_LOOPED);
  // Released without a stop first; the mixer must drop the sound at once.
  ASSERT_EQ(ReleaseSound(first), 0);
  EXPECT_EQ(PullMixer(4), std::vector<float>(8, 0.0f)) << "a released playing sound is silent";

  SoundHandle second = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(100));
  ASSERT_GE(second, 0);
  EXPECT_NE(second, first);
  // A handle that was valid once, a negative one and one that was not handed out here must all be
  // refused alike.
  for (SoundHandle dead : {first, static_cast<SoundHandle>(-1), static_cast<SoundHandle>(12345)}) {
    SCOPED_TRACE(dead);
    EXPECT_EQ(ReleaseSound(dead), -1);
    EXPECT_EQ(SetSoundLoopStartMs(dead, 0), -1);
    EXPECT_EQ(SetSoundLoopEndMs(dead, 0), -1);
    EXPECT_EQ(SetSoundCurrentTimeMs(dead, 0), -1);
    EXPECT_EQ(PlaySound(dead, MEDIA_PLAY_LOOPED), -1);
    EXPECT_EQ(StopSound(dead, MEDIA_STOP_AT_ONCE), -1);
    EXPECT_EQ(SetSoundVolume(dead, 100), -1);
    EXPECT_EQ(GetSoundCurrentTimeMs(dead), -1);
    EXPECT_EQ(GetSoundTotalTimeMs(dead), -1);
    EXPECT_EQ(GetSoundPlayPositionFrames(dead), -1);
  }
  // The second sound was never started. Had a call on the old handle reached it, PlaySound would
  // have made it audible here.
  EXPECT_EQ(PullMixer(4), std::vector<float>(8, 0.0f)) << "calls on the old handle left the new sound alone";
  // Frees and refills the table over and over: a new handle must equal neither the first one nor
  // the one just released, so a stale handle cannot name a newer sound.
  for (int i = 0; i < 1000; ++i) {
    ReleaseSound(second);
    SoundHandle again = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(10));
    ASSERT_NE(again, first);
    ASSERT_NE(again, second);
    second = again;
  }
}

TEST_F(SoundTest, SoundOutlivesTheSamplesItWasMadeFrom) {
  SoundHandle sound;
  {
    std::vector<uint8_t> store = MakeIndexCodedPcm16(500);
    sound = MakePcmSound(2, 1000, 16, store);
    // Overwrites the samples before the vector is destroyed. A sound that kept a pointer instead
    // of its own copy would no longer decode to frames 100 to 103.
    std::fill(store.begin(), store.end(), 0x55);
  }
  SetMixerOutputRate(1000);
  SetSoundCurrentTimeMs(sound, 100);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_EQ(PlayedFrames(PullMixer(4), 0, 4), CountFrames(100, 104));
}
