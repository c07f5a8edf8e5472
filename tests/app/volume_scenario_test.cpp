// The wheel as volume control on every screen, the playing screen's volume overlay and its
// timing, the kit volume the sound gets, and the play clock on the paused screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/internal/volume.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/support/wave_writer.h"

namespace {

const int64_t kOneRefreshTicks = 1000;
const int64_t kOverlayPassTicks = kOneRefreshTicks + VOLUME_OVERLAY_WAIT_MS * 60;

class VolumeTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteLoopSectionFile("0 1 0 0 3 0");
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
  const int dropped = 3, startWheel = 5, tapped = 8, playWheel = 15, paused = 45, pauseWheel = 48,
            resumed = 52;
  ScheduleWheelNotches(1, -5);  // on the drop prompt: counted by the first start-screen pass
  ScheduleDroppedPath(dropped, sound.c_str());
  ScheduleWheelNotches(startWheel, -3);
  ScheduleTap(tapped);
  ScheduleWheelNotches(playWheel, -2);
  ScenarioActions actions;
  SchedulePause(&actions, paused);
  ScheduleWheelNotches(pauseWheel, 4);
  ScheduleTap(resumed);
  ScheduleWindowClose(60);
  ScenarioResult result = RunScenario(actions);
  EXPECT_EQ(result.ExitCode, 0);

  EXPECT_EQ(result.Passes[dropped].Bands[BAND_532], ReferenceBandHash(BAND_532, 866, 532, StartLineText(95)));
  EXPECT_EQ(result.Passes[startWheel].Bands[BAND_532],
            ReferenceBandHash(BAND_532, 866, 532, StartLineText(92)));
  EXPECT_EQ(result.Passes[playWheel - 3].KitVolume, 184);
  // Only the playing screen arms the overlay: 24 passes from the change, each 41 ms longer.
  const int overlayEnd = playWheel + VOLUME_OVERLAY_PASSES;
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(0, playWheel), "WWWSSSSSSLLLLLL");
  EXPECT_EQ(screens.substr(playWheel, VOLUME_OVERLAY_PASSES + 1),
            std::string(VOLUME_OVERLAY_PASSES, 'O') + "L");
  EXPECT_EQ(result.Passes[playWheel + 5].Bands[BAND_500],
            ReferenceBandHash(BAND_500, 866, 500, OverlayText(90)));
  EXPECT_EQ(result.Passes[playWheel + 5].KitVolume, 180);
  EXPECT_EQ(CountOverlayLongPasses(result), VOLUME_OVERLAY_PASSES);
  for (int pass = playWheel; pass < overlayEnd; ++pass) {
    EXPECT_EQ(result.Passes[pass].Ticks - result.Passes[pass - 1].Ticks, kOverlayPassTicks);
  }
  // On the paused screen the change shows in its own volume line and arms nothing.
  EXPECT_EQ(result.Passes[pauseWheel - 1].Bands[BAND_500],
            ReferenceBandHash(BAND_500, 866, 500, StartLineText(90)));
  EXPECT_EQ(result.Passes[pauseWheel].Bands[BAND_500],
            ReferenceBandHash(BAND_500, 866, 500, StartLineText(94)));
  EXPECT_EQ(result.Passes[pauseWheel].KitVolume, 188);
  EXPECT_EQ(screens.substr(paused - 1),
            "L" + std::string(resumed - paused + 1, 'P') + "E" + std::string(6, 'L'));
  EXPECT_EQ(result.Passes.back().OverlayCounter, 0);
}

TEST_F(VolumeTest, PauseFreezesTheOverlayCount) {
  const int wheel = 15, paused = 25, resumed = 35;
  ScheduleDropAndStart(sound);
  ScheduleWheelNotches(wheel, 1);  // at 100 already: stays 100, yet the volume is set and shown
  ScenarioActions actions;
  SchedulePause(&actions, paused);
  ScheduleTap(resumed);
  ScheduleWindowClose(60);
  ScenarioResult result = RunScenario(actions);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Passes[wheel + 1].Volume, 100);
  EXPECT_EQ(result.Passes[wheel + 1].KitVolume, 200);
  EXPECT_EQ(result.Passes[wheel + 1].Bands[BAND_500],
            ReferenceBandHash(BAND_500, 866, 500, OverlayText(100)));

  // Eleven overlay passes before the pause (the last of them under the first paused picture),
  // the count held while paused, and the remaining thirteen after the resume.
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(wheel - 1, 37),
            "L" + std::string(10, 'O') + std::string(11, 'P') + "E" + std::string(13, 'O') + "L");
  for (int pass = paused; pass <= resumed; ++pass) EXPECT_EQ(result.Passes[pass].OverlayCounter, 13);
  // The clock is read before the overlay's wait: at the position the pass began with.
  int64_t passBegin = result.Passes[paused - 1].CapturedFrames + TEST_FRAMES_PER_PASS;
  const PlayClock& clock = result.Passes[paused + 5].Clock;
  int64_t heardBefore = HeardSourceAt(result, passBegin - 1, KitVolumeFactor(200));
  int64_t heardMs = (heardBefore + 1) * 1000 / TEST_SOUND_RATE;
  EXPECT_NEAR(clock.CurrentSeconds * 1000 + clock.CurrentMilliseconds, heardMs, 1);
  EXPECT_EQ(CountOverlayLongPasses(result), 24);
  EXPECT_EQ(result.Passes.back().OverlayCounter, 0);
}

TEST_F(VolumeTest, ManyNotchesAreClampedWithOneVolumeCallEach) {
  const int down = 15, up = 50;
  ScheduleDropAndStart(sound);
  ScheduleWheelNotches(down, -150);
  ScheduleWheelNotches(up, 250);
  ScheduleWindowClose(60);
  ScenarioResult result = RunScenario();
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.VolumeCalls, 3);  // the start's, then one for each of the two changes
  EXPECT_EQ(result.Passes[down + 5].Volume, 0);
  EXPECT_EQ(result.Passes[down + 5].KitVolume, 0);
  EXPECT_EQ(result.Passes[down + 5].Bands[BAND_500], ReferenceBandHash(BAND_500, 866, 500, OverlayText(0)));
  for (int64_t i = result.Passes[down + 15].CapturedFrames; i < result.Passes[up - 10].CapturedFrames; ++i) {
    ASSERT_LT(std::fabs(result.Left[(size_t)i]), 1e-4f);
  }
  EXPECT_EQ(result.Passes.back().Volume, 100);
  EXPECT_EQ(result.Passes.back().KitVolume, 200);
}

// The first file after start-up plays at the level that the volume shown gives it, the level
// every resume and wheel change gives it too: one volume, one loudness, from the first frame.
TEST_F(VolumeTest, FirstStartPlaysAtTheLevelOfAResume) {
  const char* ways[] = {"resume", "wheel at 100"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    const int changed = 20;
    ResetScript();
    ScheduleDropAndStart(sound);
    ScenarioActions actions;
    bool byWheel = std::string(way) == "wheel at 100";
    if (byWheel) {
      ScheduleWheelNotches(changed, 1);
    } else {
      SchedulePause(&actions, changed);
      ScheduleTap(changed + 1);
    }
    ScheduleWindowClose(60);
    ScenarioResult result = RunScenario(actions);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Passes[changed - 5].KitVolume, 200);
    EXPECT_EQ(result.Passes[changed + 10].KitVolume, 200);

    // Every frame heard, before the change and after it, is its source sample scaled by 100's factor.
    const double factor = KitVolumeFactor(200);
    EXPECT_NEAR(factor, 0.545, 0.001);
    const int64_t firstHeard = result.Passes[FIRST_PLAYING_PASS].CapturedFrames;
    int64_t sounding[2] = {0, 0};  // before the change, after it
    for (int64_t i = firstHeard; i < static_cast<int64_t>(result.Heard.size()); ++i) {
      int64_t source = result.Heard[static_cast<size_t>(i)];
      if (source < 0) continue;
      sounding[i >= result.Passes[changed].CapturedFrames] += 1;
      ASSERT_NEAR(result.Left[(size_t)i], factor * (source & 0x7fff) / 32768.0, 1e-6) << i;
    }
    EXPECT_GT(sounding[0], 10 * TEST_FRAMES_PER_PASS);
    EXPECT_GT(sounding[1], 30 * TEST_FRAMES_PER_PASS);
    EXPECT_EQ(FindSilence(result, firstHeard).Length, byWheel ? 0 : 2 * TEST_FRAMES_PER_PASS);
  }
}

TEST_F(VolumeTest, PausedClockShowsLongTimesAndTheWholeLength) {
  // 100 minutes and 1.23 s at 100 frames a second, of which one to three seconds loop.
  const int rate = 100;
  std::vector<uint8_t> pcm = MakeIndexCodedPcm16(100 * 60 * rate + 123);
  ASSERT_TRUE(WriteFileBytes("long.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, rate, 16, pcm)));
  const int paused = 40;
  ScheduleDropAndStart(directory.Path + "/long.wav");
  ScenarioActions actions;
  SchedulePause(&actions, paused);
  ScheduleWindowClose(paused + 5);
  ScenarioResult result = RunScenario(actions);
  EXPECT_EQ(result.ExitCode, 0);
  const PlayClock& clock = result.Passes[paused + 2].Clock;
  EXPECT_EQ(clock.TotalMinutes, 100);
  EXPECT_EQ(clock.TotalSeconds, 1);
  EXPECT_EQ(clock.TotalMilliseconds, 230);
  EXPECT_EQ(clock.CurrentMinutes, 0);
  EXPECT_EQ(clock.CurrentSeconds, 1);
  EXPECT_EQ(result.Passes[paused + 2].Bands[BAND_532],
            ReferenceBandHash(BAND_532, 872, 533, ClockText(clock)));
  EXPECT_EQ(ClockText(clock).substr(ClockText(clock).size() - 10), "100:01:230");
}

}  // namespace
