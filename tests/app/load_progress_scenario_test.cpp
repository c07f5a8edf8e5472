// The window while a dropped file loads: a long load shows its progress and answers a close
// at once, a quick one shows nothing, and input held through the load is still seen after it.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "app/scenario.h"
#include "app/tamsurel.h"
#include "media/script/script.h"
#include "spectrum/store/store_decoder.h"

namespace {

// Ten minutes of the test sound: its WAVE data is read in over a dozen pieces.
const int64_t kLongFrames = 10 * 60 * TEST_SOUND_RATE;

int gPieceDelayMs = 0;

void DelayPiece(void) { std::this_thread::sleep_for(std::chrono::milliseconds(gPieceDelayMs)); }

class LoadProgressTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteTextFile(LOOP_SECTION_FILE_NAME, "0 1 0\n0 3 0\n");
    sound = WriteIndexCodedWave("long.wav", kLongFrames);
  }
  void TearDown() override {
    StoreChunkHook = nullptr;
    PlayerScenarioTest::TearDown();
  }
  // Every decoded piece of the load takes at least `ms` milliseconds.
  void SlowLoad(int ms) {
    gPieceDelayMs = ms;
    StoreChunkHook = DelayPiece;
  }
  std::string sound;
};

// The percentage that a picture's progress text shows, or -1 when it shows none.
int ShownPercent(const PassRecord& record) {
  static std::map<uint64_t, int> percents;
  if (percents.empty()) {
    for (int percent = 0; percent <= 100; ++percent) {
      char text[64];
      snprintf(text, sizeof text, "読み込み中\u3000%03d\u3000\uFF05", percent);
      percents[ReferenceBandHash(BAND_532, 880, 533, text)] = percent;
    }
  }
  auto found = percents.find(record.Bands[BAND_532]);
  bool otherTexts =
      record.Bands[BAND_468] != EmptyBandHash(BAND_468) || record.Bands[BAND_500] != EmptyBandHash(BAND_500);
  return found == percents.end() || otherTexts || record.BarPixels != 0 ? -1 : found->second;
}

TEST_F(LoadProgressTest, ALongLoadShowsItsProgressAndAQuickOneNothing) {
  ShownPercent(PassRecord{});
  for (int slow : {0, 1}) {
    SCOPED_TRACE(slow ? "slow load" : "quick load");
    ResetScript();
    if (slow) SlowLoad(60);
    ScheduleDroppedPath(2, sound.c_str());
    ScheduleKeyDown(1, TAP_KEY);           // held through the load: the start prompt ends at once
    ScheduleWindowClose(slow ? 400 : 60);  // progress pictures count as passes
    ScenarioResult result = RunScenario();
    StoreChunkHook = nullptr;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.HitPassLimit, 0);
    std::string screens = GetScreens(result);
    size_t start = screens.find('S');
    ASSERT_NE(start, std::string::npos) << screens;
    EXPECT_EQ(screens.substr(0, 2), "WW");
    EXPECT_EQ(CountOf(screens, 'S'), 1) << "the held key ends the start prompt at once";
    int pictures = 0;
    int lastPercent = 0;
    int lastBar = 0;
    for (size_t i = 2; i < start; ++i) {
      const PassRecord& record = result.Passes[i];
      int percent = ShownPercent(record);
      ASSERT_GE(percent, lastPercent) << "pass " << i;
      EXPECT_GE(record.ProgressBarPixels, lastBar);
      EXPECT_EQ(record.ProgressBarPixels > 0, percent > 0);
      EXPECT_EQ(record.Store, -1);
      lastPercent = percent;
      lastBar = record.ProgressBarPixels;
      ++pictures;
    }
    if (slow) {
      EXPECT_GT(pictures, 0);
      EXPECT_GT(lastPercent, 50);
    } else {
      EXPECT_EQ(pictures, 0);
    }
    EXPECT_EQ(result.Passes[start].StoreFrames, kLongFrames);
  }
}

TEST_F(LoadProgressTest, ClosingTheWindowDuringALoadEndsTheProgramAtOnce) {
  SlowLoad(200);  // the whole load would take some three seconds
  ScheduleDroppedPath(2, sound.c_str());
  ScheduleWindowClose(5);
  auto started = std::chrono::steady_clock::now();
  ScenarioResult result = RunScenario();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.EndCount, 1);
  EXPECT_EQ(result.StoreLiveAfter, 0);
  EXPECT_EQ(result.LiveSoundsAfter, 0);
  EXPECT_EQ(CurrentStore, -1);
  EXPECT_LT(seconds, 1.5);
  EXPECT_EQ(CountOf(GetScreens(result), 'S'), 0);
}

}  // namespace
