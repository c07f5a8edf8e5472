// The window while a dropped file loads: a long load shows its progress and answers a close
// at once, a quick one shows nothing, and input held and files dropped during the load are
// still seen after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "app/tamsurel.h"
#include "media/script/script.h"
#include "spectrum/store/internal/load_progress.h"
#include "spectrum/store/testing/testing.h"
#include "tests/app/scenario.h"

namespace {

// Ten minutes of the test sound: its WAVE data is read in over a dozen pieces.
const int64_t kLongFrames = 10 * 60 * TEST_SOUND_RATE;
const int64_t kSecondFrames = 6 * TEST_SOUND_RATE;
// A slowed piece: the whole load takes about half a second, and a close waits for no more
// than one piece.
const int kSlowPieceMs = 40;

void DelayPiece(void) { std::this_thread::sleep_for(std::chrono::milliseconds(kSlowPieceMs)); }

double SecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

class LoadProgressTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteLoopSectionFile("0 1 0\n0 3 0\n");
    sound = WriteIndexCodedWave("long.wav", kLongFrames);
    second = WriteIndexCodedWave("second.wav", kSecondFrames, 100000);
    // One reading thread, so that the slowed pieces add up as the test expects.
    savedThreads = GetStoreConfig()->DecoderThreads;
    GetStoreConfig()->DecoderThreads = 1;
  }
  void TearDown() override {
    GetStoreTestHooks()->ChunkHook = nullptr;
    GetStoreConfig()->DecoderThreads = savedThreads;
    PlayerScenarioTest::TearDown();
  }
  std::string sound;
  std::string second;
  int savedThreads = 0;
};

// The percentage that a picture's progress text shows, or -1 when it shows none. Texts are
// rendered as they are needed, nearest first to what the bar (two rows, 152 pixels long at
// 100 %) suggests.
int ShownPercent(const PassRecord& record) {
  static std::map<int, uint64_t> hashes;
  bool otherTexts =
      record.Bands[BAND_468] != EmptyBandHash(BAND_468) || record.Bands[BAND_500] != EmptyBandHash(BAND_500);
  if (otherTexts || record.BarPixels != 0) return -1;
  int guess = std::clamp(static_cast<int>(std::lround(record.ProgressBarPixels / 3.04)), 0, 100);
  for (int step = 0; step <= 200; ++step) {
    int percent = guess + (step % 2 != 0 ? (step + 1) / 2 : -(step / 2));
    if (percent < 0 || percent > 100) continue;
    if (hashes.count(percent) == 0) {
      char text[64];
      snprintf(text, sizeof text, "読み込み中\u3000%03d\u3000\uFF05", percent);
      hashes[percent] = ReferenceBandHash(BAND_532, 880, 533, text);
    }
    if (hashes[percent] == record.Bands[BAND_532]) return percent;
  }
  return -1;
}

TEST_F(LoadProgressTest, ALongLoadShowsItsProgressAndAQuickOneNothing) {
  for (int slow : {0, 1}) {
    SCOPED_TRACE(slow ? "slow load" : "quick load");
    ResetScript();
    if (slow) GetStoreTestHooks()->ChunkHook = DelayPiece;
    ScheduleDroppedPath(2, sound.c_str());
    ScheduleDroppedPath(4, second.c_str());  // during the slow load, which leaves it queued
    ScheduleKeyDown(1, TAP_KEY);             // held through the load: the start prompt ends at once
    ScheduleWindowClose(slow ? 160 : 60);    // progress pictures count as passes
    ScenarioResult result = RunScenario();
    GetStoreTestHooks()->ChunkHook = nullptr;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.HitPassLimit, 0);
    std::string screens = GetScreens(result);
    size_t start = screens.find('S');
    ASSERT_NE(start, std::string::npos) << screens;
    EXPECT_EQ(screens.substr(0, 2), "WW");
    EXPECT_NE(screens[start + 1], 'S') << "the held key ends the start prompt at once";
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
      ASSERT_GT(pictures, 0);
      EXPECT_GT(lastPercent, 50);
      // The drop prompt's last picture came before the load began.
      EXPECT_GE(SecondsBetween(result.Passes[1].Wall, result.Passes[2].Wall), 0.3);
    } else {
      EXPECT_EQ(pictures, 0);
    }
    EXPECT_EQ(result.Passes[start].StoreFrames, kLongFrames);
    // The drop made during the load is taken at the next drop test, once the first plays.
    bool secondLoaded = false;
    for (size_t i = start; i < result.Passes.size(); ++i)
      secondLoaded = secondLoaded || result.Passes[i].StoreFrames == kSecondFrames;
    EXPECT_TRUE(secondLoaded) << screens;
  }
}

TEST_F(LoadProgressTest, ClosingTheWindowDuringALoadEndsTheProgramAtOnce) {
  GetStoreTestHooks()->ChunkHook = DelayPiece;
  ScheduleDroppedPath(2, sound.c_str());
  ScheduleWindowClose(3);  // at the pump after the first progress picture
  ScenarioResult result = RunScenario();
  auto ended = std::chrono::steady_clock::now();
  ASSERT_EQ(GetScreens(result).size(), 3u);
  EXPECT_LT(SecondsBetween(result.Passes[2].Wall, ended), 0.2);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.EndCount, 1);
  EXPECT_EQ(result.StoreLiveAfter, 0);
  EXPECT_EQ(result.LiveSoundsAfter, 0);
  EXPECT_EQ(CurrentStore, -1);
}

}  // namespace
