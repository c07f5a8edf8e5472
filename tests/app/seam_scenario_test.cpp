// The seam round of --seam heard to the frame: each round plays the seconds before the loop end
// and then those after the loop start, for milliseconds and for a frames pair; an edit of the
// loop file is heard at the next round; a loop shorter than the round plays whole; the paused
// clock shows the true position, and Shift restarts the given seconds before the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/media.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"

namespace {

const int64_t kSoundFrames = 8 * TEST_SOUND_RATE;
const int64_t kSide = TEST_SOUND_RATE / 2;  // --seam 0.5
const int kClosePass = 400;

// From the capture frame of a pass record on, the section is [Start, End); a restart puts
// playback at the round's start, otherwise the new bounds take effect as playback meets them.
struct SeamChange {
  int Pass;
  int64_t Start;
  int64_t End;
  bool Restart;
};

// What the index-coded sound plays over the capture: each round [End - kSide, End), then
// [Start, Start + kSide), as the mixer goes round it; a section no longer than the round plays
// whole, and a position past the end runs on to the end of the data.
std::vector<int64_t> ModelSeamHeard(const ScenarioResult& result, const std::vector<SeamChange>& changes) {
  std::vector<int64_t> heard(result.Heard.size(), -1);
  int64_t position = -1;
  for (size_t k = 0; k < changes.size(); ++k) {
    const SeamChange& change = changes[k];
    const size_t from = static_cast<size_t>(result.Passes[static_cast<size_t>(change.Pass)].CapturedFrames);
    const size_t to =
        k + 1 < changes.size()
            ? static_cast<size_t>(result.Passes[static_cast<size_t>(changes[k + 1].Pass)].CapturedFrames)
            : heard.size();
    const int64_t start = change.Start, end = change.End;
    const bool skips = start + kSide < end - kSide;
    if (change.Restart) position = std::max(start, end - kSide);
    for (size_t i = from; i < to && position >= 0; ++i) {
      heard[i] = position;
      int64_t passEnd = position <= end ? end : kSoundFrames, passNext = start;
      if (skips && position <= start + kSide) passEnd = start + kSide, passNext = end - kSide;
      position += 1;
      if (position >= passEnd) position = passNext;
    }
  }
  return heard;
}

struct RoundCase {
  const char* Name;
  const char* Section;
  int64_t Start, End;  // the frames it loops over
  int EditPass;        // the loop file rewritten at the present of this pass; 0: never
  const char* Edit;
  int64_t EditStart, EditEnd;
  bool EditRestarts;  // the edit's end lies behind the position
};

class SeamTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    sound = WriteIndexCodedWave("seam.wav", kSoundFrames);
  }
  std::string sound;
};

// The first round starts at pass 7 (at 33000 for a loop end at 36000) and the first check
// restarts it; the start's part is then heard over passes 38 to 67, the end's over 68 to 97.
TEST_F(SeamTest, EachRoundHoldsTheSecondsEitherSideOfTheWrap) {
  const RoundCase cases[] = {
      {"milliseconds", "0 1 0\n0 6 0\n", 6000, 36000, 0, nullptr, 0, 0, false},
      {"frames pair", "0 1 0\n0 6 0\nframes 6001 35999\n", 6001, 35999, 0, nullptr, 0, 0, false},
      {"end moved while the start's part plays", "0 1 0\n0 6 0\n", 6000, 36000, 50, "0 1 0\n0 5 0\n", 6000,
       30000, false},
      {"end moved behind the end's part", "0 1 0\n0 6 0\n", 6000, 36000, 80, "0 1 0\n0 5 0\n", 6000, 30000,
       true},
      {"end moved past the end's part", "0 1 0\n0 6 0\n", 6000, 36000, 80, "0 1 0\n0 7 0\n", 6000, 42000,
       false},
      {"frames pair moved within its millisecond", "0 1 0\n0 6 0\nframes 6001 35999\n", 6001, 35999, 50,
       "0 1 0\n0 6 0\nframes 6001 35995\n", 6001, 35995, false},
      {"a loop no longer than the round", "0 1 0\n0 1 800\n", 6000, 10800, 0, nullptr, 0, 0, false},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetScript();
    WriteLoopSectionFile(c.Section);
    ScheduleDropAndStart(sound);
    ScenarioActions actions;
    if (c.EditPass != 0) actions.insert({c.EditPass, [&c] { WriteLoopSectionFile(c.Edit); }});
    ScheduleWindowClose(kClosePass);
    ScenarioResult result = RunScenario(actions, {"--seam", "0.5"});
    ASSERT_EQ(result.ExitCode, 0);
    ASSERT_GT(static_cast<int>(result.Passes.size()), kClosePass - 5);

    std::vector<SeamChange> changes = {{FIRST_PLAYING_PASS, c.Start, c.End, true},
                                       {FIRST_PLAYING_PASS + 1, c.Start, c.End, true}};
    if (c.EditPass != 0) changes.push_back({c.EditPass + 1, c.EditStart, c.EditEnd, c.EditRestarts});
    std::vector<int64_t> expected = ModelSeamHeard(result, changes);
    size_t differs = 0;
    while (differs < expected.size() && result.Heard[differs] == expected[differs]) ++differs;
    EXPECT_EQ(differs, expected.size()) << "heard " << result.Heard[std::min(differs, expected.size() - 1)]
                                        << ", expected " << expected[std::min(differs, expected.size() - 1)];

    // Said plainly: the last rounds before the close are the end's seconds, then the start's.
    const int64_t end = c.EditPass != 0 ? c.EditEnd : c.End, start = c.EditPass != 0 ? c.EditStart : c.Start;
    std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
    ASSERT_GE(runs.size(), 6u);
    for (size_t r = runs.size() - 5; r + 1 < runs.size(); ++r) {
      if (start + kSide >= end - kSide) {
        EXPECT_EQ(runs[r].FirstSource, start);
        EXPECT_EQ(runs[r].Length, end - start);
        continue;
      }
      bool endPart = runs[r].FirstSource == end - kSide;
      EXPECT_EQ(runs[r].FirstSource, endPart ? end - kSide : start) << r;
      EXPECT_EQ(runs[r].Length, kSide) << r;
      EXPECT_NE(endPart, runs[r + 1].FirstSource == end - kSide) << r;
    }
  }
}

// Paused within a round, the clock shows where in the file playback stands; Shift restarts at
// the round's start, half a second before the loop end.
TEST_F(SeamTest, PausedClockIsTheFilesAndShiftRestartsBeforeTheEnd) {
  WriteLoopSectionFile("0 1 0\n0 6 0\n");
  const int paused = 50, shift = 60;
  ScheduleDropAndStart(sound);
  ScenarioActions actions;
  SchedulePause(&actions, paused);
  ScheduleKeyDown(shift, MEDIA_KEY_LSHIFT);
  ScheduleKeyUp(shift + 1, MEDIA_KEY_LSHIFT);
  ScheduleWindowClose(shift + 45);
  ScenarioResult result = RunScenario(actions, {"--seam", "0.5"});
  ASSERT_EQ(result.ExitCode, 0);

  const int64_t pausedAt = result.Passes[paused].CapturedFrames;
  const int64_t lastHeard = result.Heard[static_cast<size_t>(pausedAt) - 1];
  ASSERT_GT(lastHeard, 6000);
  ASSERT_LT(lastHeard, 6000 + kSide);
  const PlayClock& clock = result.Passes[paused + 5].Clock;
  EXPECT_EQ(clock.CurrentMinutes, 0);
  EXPECT_NEAR(clock.CurrentSeconds * 1000 + clock.CurrentMilliseconds,
              (lastHeard + 1) * 1000 / TEST_SOUND_RATE, 1000 / 60 + 1);
  EXPECT_EQ(clock.TotalSeconds, 8);
  EXPECT_EQ(result.Passes[paused + 5].Bands[BAND_532],
            ReferenceBandHash(BAND_532, 872, 533, ClockText(clock)));

  HeardRun pause = FindSilence(result, pausedAt);
  ASSERT_GT(pause.Length, 0);
  const int64_t resumedAt = pause.CaptureStart + pause.Length;
  ASSERT_GT(static_cast<int64_t>(result.Heard.size()), resumedAt + kSide);
  EXPECT_EQ(result.Heard[static_cast<size_t>(resumedAt)], 36000 - kSide);
  for (int64_t k = 0; k < kSide; ++k)
    ASSERT_EQ(result.Heard[static_cast<size_t>(resumedAt + k)], 36000 - kSide + k);
  EXPECT_EQ(result.Heard[static_cast<size_t>(resumedAt + kSide)], 6000);
}

}  // namespace
