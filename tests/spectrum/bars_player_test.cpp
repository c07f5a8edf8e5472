// The bars in the running player on the scripted backend: with a rising tone they move from
// pass to pass while it plays, stand still while it is paused and move again after resuming.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/support/wave_writer.h"

namespace {

// Below the paused screen's texts, so only the bars are seen.
const int kBarRegionTop = 560;

// Hashes the bar region of the picture just presented.
uint64_t HashBarRegion(void) {
  const uint32_t* pixels = GetLastPresentedPicture();
  uint64_t hash = 1469598103934665603ull;
  for (int y = kBarRegionTop; y < MEDIA_SCREEN_HEIGHT; y++)
    for (int x = 0; x < MEDIA_SCREEN_WIDTH; x++)
      hash = (hash ^ pixels[y * MEDIA_SCREEN_WIDTH + x]) * 1099511628211ull;
  return hash;
}

// Writes five seconds of a stereo tone rising from 100 Hz to 2900 Hz at the test rate.
std::string WriteRisingTone(const std::string& name) {
  const int64_t frames = 5 * TEST_SOUND_RATE;
  std::vector<uint8_t> pcm(static_cast<size_t>(frames) * 4);
  for (int64_t n = 0; n < frames; n++) {
    double t = static_cast<double>(n) / static_cast<double>(TEST_SOUND_RATE);
    int16_t s =
        static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * (100.0 * t + 280.0 * t * t))));
    for (int b = 0; b < 4; b++)
      pcm[static_cast<size_t>(n) * 4 + b] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> (8 * (b % 2)));
  }
  EXPECT_TRUE(WriteFileBytes(name, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, TEST_SOUND_RATE, 16, pcm)));
  return name;
}

using SpectrumBarsPlayerTest = PlayerScenarioTest;

TEST_F(SpectrumBarsPlayerTest, BarsMoveWhilePlayingAndStandStillWhilePaused) {
  WriteLoopSectionFile("0 0 0\n0 5 0\n");
  std::string sound = WriteRisingTone("rising.wav");
  const int paused = 40, resumed = 60, closed = 90;
  ScheduleDropAndStart(sound);
  ScenarioActions actions;
  SchedulePause(&actions, paused);
  ScheduleTap(resumed);
  ScheduleWindowClose(closed);
  std::vector<uint64_t> hashes(closed + 10, 0);
  for (int pass = 0; pass < closed + 10; pass++)
    actions.insert({pass, [&hashes, pass] { hashes[pass] = HashBarRegion(); }});
  ScenarioResult result = RunScenario(actions);
  ASSERT_EQ(result.ExitCode, 0);
  ASSERT_GE(result.Passes.size(), size_t(resumed + 25));
  std::string screens = GetScreens(result);

  // Playing passes: bars in every picture, and nearly every picture differs from the last.
  auto changes = [&](int from, int to) {
    int count = 0;
    for (int pass = from; pass < to; pass++) {
      EXPECT_EQ(screens[pass], 'L') << pass;
      EXPECT_GT(result.Passes[pass].BarPixels, 0) << pass;
      count += hashes[pass] != hashes[pass + 1];
    }
    return count;
  };
  EXPECT_GE(changes(FIRST_PLAYING_PASS + 3, paused - 2), 20);
  EXPECT_GE(changes(resumed + 5, resumed + 25), 15);

  // Paused passes: the same bars in every picture.
  std::set<uint64_t> pausedBars;
  for (int pass = paused + 5; pass < resumed - 2; pass++) {
    EXPECT_EQ(screens[pass], 'P') << pass;
    EXPECT_GT(result.Passes[pass].BarPixels, 0) << pass;
    pausedBars.insert(hashes[pass]);
  }
  EXPECT_EQ(pausedBars.size(), size_t(1));
}

}  // namespace
