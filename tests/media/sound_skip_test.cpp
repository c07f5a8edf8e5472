// A skip inside the loop: each round plays from the loop start to the skip and from its far side
// to the loop end, to the frame; a skip that does not lie inside the loop leaves the loop whole,
// and a skip moved while playing is taken at the next one.
#include "tests/media/sound_fixture.h"

namespace {

// The frames played from `from` round [start, skipFrom) + [skipTo, end), `count` of them.
std::vector<int64_t> RoundFrames(int64_t from, int64_t start, int64_t skipFrom, int64_t skipTo, int64_t end,
                                 size_t count) {
  std::vector<int64_t> frames;
  for (int64_t f = from; frames.size() < count;) {
    frames.push_back(f);
    f += 1;
    if (f == skipFrom) f = skipTo;
    if (f == end) f = start;
  }
  return frames;
}

TEST_F(SoundTest, EachRoundLeavesOutTheSkippedFrames) {
  struct Case {
    const char* Name;
    int64_t SkipFrom, SkipTo;
    int64_t SeekFrame;
    int64_t HeardFrom, HeardTo;  // the skip as heard: none when both are the loop end
  };
  // 1000 frames at 1000 Hz looped over [600, 900).
  const Case cases[] = {
      {"inside the loop", 650, 850, 850, 650, 850},
      {"one frame either side", 601, 899, 899, 601, 899},
      {"from the position before the skip", 650, 850, 620, 650, 850},
      {"from a position inside the skipped frames", 650, 850, 700, 650, 850},
      {"from at the loop start", 600, 850, 850, 900, 900},
      {"to at the loop end", 650, 900, 850, 900, 900},
      {"to before from", 850, 650, 850, 900, 900},
      {"from and to alike", 700, 700, 850, 900, 900},
      {"none", 0, 0, 850, 900, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SoundHandle sound = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(1000));
    SetMixerOutputRate(1000);
    SetSoundLoopStartFrame(sound, 600);
    SetSoundLoopEndFrame(sound, 900);
    ASSERT_EQ(SetSoundLoopSkipFrames(sound, c.SkipFrom, c.SkipTo), 0);
    SetSoundPlayPositionFrames(sound, c.SeekFrame);
    PlaySound(sound, MEDIA_PLAY_LOOPED);
    // Pulled in blocks of odd sizes, so that skips and loop backs fall inside blocks and on their edges.
    std::vector<int64_t> played;
    for (int block : {1, 7, 49, 50, 301, 13, 579}) {
      std::vector<int64_t> part = PlayedFrames(PullMixer(block), 0, static_cast<size_t>(block));
      played.insert(played.end(), part.begin(), part.end());
    }
    int64_t skipFrom = c.HeardFrom, skipTo = c.HeardTo;
    // Inside the skipped frames playback runs on to the loop end before the first round.
    std::vector<int64_t> expected;
    if (c.SeekFrame > skipFrom && c.SeekFrame < skipTo) {
      expected = CountFrames(c.SeekFrame, 900);
      std::vector<int64_t> rounds =
          RoundFrames(600, 600, skipFrom, skipTo, 900, played.size() - expected.size());
      expected.insert(expected.end(), rounds.begin(), rounds.end());
    } else {
      expected = RoundFrames(c.SeekFrame, 600, skipFrom, skipTo, 900, played.size());
    }
    EXPECT_EQ(played, expected);
    ReleaseSound(sound);
  }
  EXPECT_EQ(SetSoundLoopSkipFrames(-1, 1, 2), -1);
}

TEST_F(SoundTest, ASkipMovedWhilePlayingIsTakenAtTheNextOne) {
  SoundHandle sound = MakePcmSound(2, 1000, 16, MakeIndexCodedPcm16(1000));
  SetMixerOutputRate(1000);
  SetSoundLoopStartFrame(sound, 600);
  SetSoundLoopEndFrame(sound, 900);
  SetSoundLoopSkipFrames(sound, 650, 850);
  SetSoundPlayPositionFrames(sound, 850);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  std::vector<int64_t> played = PlayedFrames(PullMixer(60), 0, 60);  // 850..899, then 600..609
  SetSoundLoopSkipFrames(sound, 620, 880);
  std::vector<int64_t> later = PlayedFrames(PullMixer(60), 0, 60);
  played.insert(played.end(), later.begin(), later.end());
  std::vector<int64_t> expected = CountFrames(850, 900);
  for (int64_t f : CountFrames(600, 620)) expected.push_back(f);
  std::vector<int64_t> rounds = RoundFrames(880, 600, 620, 880, 900, played.size() - expected.size());
  expected.insert(expected.end(), rounds.begin(), rounds.end());
  EXPECT_EQ(played, expected);
}

}  // namespace
