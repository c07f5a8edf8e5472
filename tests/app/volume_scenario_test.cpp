// The wheel as volume control on every screen, the playing screen's volume overlay and its
// timing, the kit volume the sound gets, and the play clock on the paused screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/player.h"
#include "app/scenario.h"
#include "media/script/script.h"
#include "support/wave_writer.h"

namespace {

const int64_t kOneRefreshTicks = 1000;
const int64_t kOverlayPassTicks = kOneRefreshTicks + VOLUME_OVERLAY_WAIT_MS * 60;

class VolumeTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteTextFile(LOOP_SECTION_FILE_NAME, "0 1 0 0 3 0");
    sound = WriteIndexCodedWave("tone.wav", 5 * TEST_SOUND_RATE);
  }
  std::string sound;
};

// Passes whose time since the previous present includes the overlay worker's wait.
int CountOverlayLongPasses(const ScenarioResult& result) {
  int count = 0;
  for (size_t i = 1; i < result.Passes.size(); ++i) {
    int64_t length = result.Passes[i].Ticks - result.Passes[i - 1].Ticks;
    EXPECT_TRUE(length == kOneRefreshTicks || length == kOverlayPassTicks) << "pass " << i << ": " << length;
    count += length >= kOverlayPassTicks;
  }
  return count;
}

TEST_F(VolumeTest, WheelChangesShowOnEveryScreen) {
  ScheduleWheelNotches(1, -5);  // on the drop prompt: counted by the first start-screen pass
  ScheduleDroppedPath(3, sound.c_str());
  ScheduleWheelNotches(5, -3);
  ScheduleTap(8);
  ScheduleWheelNotches(15, -2);
  ScenarioActions actions;
  SchedulePause(&actions, 45);
  ScheduleWheelNotches(48, 4);
  ScheduleTap(52);
  ScheduleWindowClose(60);
  ScenarioResult result = RunScenario(actions);
  EXPECT_EQ(result.ExitCode, 0);

  EXPECT_EQ(result.Passes[3].Bands[BAND_532], ReferenceBandHash(BAND_532, 866, 532, StartLineText(95)));
  EXPECT_EQ(result.Passes[5].Bands[BAND_532], ReferenceBandHash(BAND_532, 866, 532, StartLineText(92)));
  EXPECT_EQ(result.Passes[12].KitVolume, 184);
  // Only the playing screen arms the overlay: 24 passes from the change, each 41 ms longer.
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(0, 15), "WWWSSSSSSLLLLLL");
  EXPECT_EQ(screens.substr(15, 25), std::string(24, 'O') + "L");
  EXPECT_EQ(result.Passes[20].Bands[BAND_500], ReferenceBandHash(BAND_500, 866, 500, OverlayText(90)));
  EXPECT_EQ(result.Passes[20].KitVolume, 180);
  EXPECT_EQ(CountOverlayLongPasses(result), 24);
  for (int pass = 15; pass <= 38; ++pass) {
    EXPECT_EQ(result.Passes[pass].Ticks - result.Passes[pass - 1].Ticks, kOverlayPassTicks);
  }
  // On the paused screen the change shows in its own volume line and arms nothing.
  EXPECT_EQ(result.Passes[47].Bands[BAND_500], ReferenceBandHash(BAND_500, 866, 500, StartLineText(90)));
  EXPECT_EQ(result.Passes[48].Bands[BAND_500], ReferenceBandHash(BAND_500, 866, 500, StartLineText(94)));
  EXPECT_EQ(result.Passes[48].KitVolume, 188);
  EXPECT_EQ(screens.substr(44), "LPPPPPPPPE" + std::string(6, 'L'));
  EXPECT_EQ(result.Passes.back().OverlayCounter, 0);
}

TEST_F(VolumeTest, PauseFreezesTheOverlayCount) {
  ScheduleDroppedPath(2, sound.c_str());
  ScheduleTap(6);
  ScheduleWheelNotches(15, 1);  // at 100 already: stays 100, yet the volume is set and shown
  ScenarioActions actions;
  SchedulePause(&actions, 25);
  ScheduleTap(35);
  ScheduleWindowClose(60);
  ScenarioResult result = RunScenario(actions);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Passes[16].Volume, 100);
  EXPECT_EQ(result.Passes[16].KitVolume, 200);
  EXPECT_EQ(result.Passes[16].Bands[BAND_500], ReferenceBandHash(BAND_500, 866, 500, OverlayText(100)));

  // Eleven overlay passes before the pause (the last of them under the first paused picture),
  // the count held while paused, and the remaining thirteen after the resume.
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(14, 37),
            "L" + std::string(10, 'O') + std::string(11, 'P') + "E" + std::string(13, 'O') + "L");
  for (int pass = 25; pass <= 35; ++pass) EXPECT_EQ(result.Passes[pass].OverlayCounter, 13);
  // The clock is read before the overlay's wait: at the position the pass began with.
  int64_t passBegin = result.Passes[24].CapturedFrames + TEST_FRAMES_PER_PASS;
  const PlayClock& clock = result.Passes[30].Clock;
  int64_t heardBefore = HeardSourceAt(result, passBegin - 1, KitVolumeFactor(200));
  int64_t heardMs = (heardBefore + 1) * 1000 / TEST_SOUND_RATE;
  EXPECT_NEAR(clock.CurrentSeconds * 1000 + clock.CurrentMilliseconds, heardMs, 1);
  EXPECT_EQ(CountOverlayLongPasses(result), 24);
  EXPECT_EQ(result.Passes.back().OverlayCounter, 0);
}

TEST_F(VolumeTest, ManyNotchesAreClampedWithOneVolumeCallEach) {
  ScheduleDroppedPath(2, sound.c_str());
  ScheduleTap(6);
  ScheduleWheelNotches(15, -150);
  ScheduleWheelNotches(50, 250);
  ScheduleWindowClose(60);
  ScenarioResult result = RunScenario();
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.VolumeCalls, 2);
  EXPECT_EQ(result.Passes[20].Volume, 0);
  EXPECT_EQ(result.Passes[20].KitVolume, 0);
  EXPECT_EQ(result.Passes[20].Bands[BAND_500], ReferenceBandHash(BAND_500, 866, 500, OverlayText(0)));
  for (int64_t i = result.Passes[30].CapturedFrames; i < result.Passes[40].CapturedFrames; ++i) {
    ASSERT_LT(std::fabs(result.Left[(size_t)i]), 1e-4f);
  }
  EXPECT_EQ(result.Passes[55].Volume, 100);
  EXPECT_EQ(result.Passes[55].KitVolume, 200);
}

// The first file plays at the new sound's 255 until a wheel change or a resume sets 2 x 100.
TEST_F(VolumeTest, FirstFilePlaysAtFullLevelUntilTheVolumeIsFirstSet) {
  const char* ways[] = {"wheel", "resume"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    ResetScript();
    ScheduleDroppedPath(2, sound.c_str());
    ScheduleTap(6);
    ScenarioActions actions;
    bool byWheel = std::string(way) == "wheel";
    if (byWheel) {
      ScheduleWheelNotches(20, 1);
    } else {
      SchedulePause(&actions, 20);
      ScheduleTap(21);
    }
    ScheduleWindowClose(60);
    ScenarioResult result = RunScenario(actions);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Passes[15].KitVolume, 255);
    EXPECT_EQ(result.Passes[30].KitVolume, 200);

    // Before: every captured sample is its source sample. After: the same frames, scaled.
    int64_t lastExact = result.Passes[19].CapturedFrames - 1;
    int64_t source = result.Heard[(size_t)lastExact];
    for (int64_t i = result.Passes[10].CapturedFrames; i <= lastExact; ++i) {
      ASSERT_EQ(result.Heard[(size_t)i], source - (lastExact - i));
    }
    HeardRun pause = FindSilence(result, lastExact);
    EXPECT_EQ(pause.Length, byWheel ? 0 : 2 * TEST_FRAMES_PER_PASS);
    int64_t resumedAt = byWheel ? lastExact + 1 : pause.CaptureStart + pause.Length;
    int64_t resumedSource = byWheel ? source + 1 : result.Heard[(size_t)pause.CaptureStart - 1] + 1;
    double factor = KitVolumeFactor(200);
    EXPECT_NEAR(factor, 0.545, 0.001);
    for (int64_t k = 5 * TEST_FRAMES_PER_PASS; k < 10 * TEST_FRAMES_PER_PASS; ++k) {
      int64_t expected = (resumedSource + k) & 0x7fff;
      ASSERT_NEAR(result.Left[(size_t)(resumedAt + k)], factor * expected / 32768.0, 1e-4) << k;
    }
  }
}

TEST_F(VolumeTest, PausedClockShowsLongTimesAndTheWholeLength) {
  // 100 minutes and 1.23 s at 100 frames a second, of which one to three seconds loop.
  const int rate = 100;
  std::vector<uint8_t> pcm = MakeIndexCodedPcm16(100 * 60 * rate + 123);
  ASSERT_TRUE(WriteFileBytes("long.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, rate, 16, pcm)));
  ScheduleDroppedPath(2, (directory.Path + "/long.wav").c_str());
  ScheduleTap(6);
  ScenarioActions actions;
  SchedulePause(&actions, 40);
  ScheduleWindowClose(45);
  ScenarioResult result = RunScenario(actions);
  EXPECT_EQ(result.ExitCode, 0);
  const PlayClock& clock = result.Passes[42].Clock;
  EXPECT_EQ(clock.TotalMinutes, 100);
  EXPECT_EQ(clock.TotalSeconds, 1);
  EXPECT_EQ(clock.TotalMilliseconds, 230);
  EXPECT_EQ(clock.CurrentMinutes, 0);
  EXPECT_EQ(clock.CurrentSeconds, 1);
  EXPECT_EQ(result.Passes[42].Bands[BAND_532], ReferenceBandHash(BAND_532, 872, 533, ClockText(clock)));
  EXPECT_EQ(ClockText(clock).substr(ClockText(clock).size() - 10), "100:01:230");
}

}  // namespace
