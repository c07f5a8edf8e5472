// The scripted backend and the kit's lifecycle on it: the pump's -1 for ever after a close,
// input taking effect by pass, virtual time, a failing init, present hooks and the pass limit.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "media/media.h"
#include "media/script/internal/script_clock.h"
#include "media/script/script.h"

// Runs the kit on a scripted backend in which input, drops and the window's close are scheduled by
// pass number and time is virtual. A test schedules first, calls InitMediaKit, then alternates
// PumpMessages and PresentBackBuffer: a present moves on to the next pass, and the following pump
// applies what is due there. The schedule and the init and end counters outlive EndMediaKit, which
// is why ResetScript opens a test that depends on them. Pass number, key state and clock start
// over with each successful init.
TEST(ScriptKit, PumpStaysAtMinusOneOnceTheWindowIsClosed) {
  ResetScript();
  EXPECT_EQ(PumpMessages(), -1);  // no kit yet
  // The pumps at passes 0 and 1 still return 0; the one after the second present is at pass 2 and
  // reports the close. The key due at pass 3 must then never arrive.
  ScheduleWindowClose(2);
  ScheduleKeyDown(3, MEDIA_KEY_ESCAPE);
  ASSERT_EQ(InitMediaKit(), 0);
  EXPECT_EQ(PumpMessages(), 0);
  PresentBackBuffer();
  EXPECT_EQ(PumpMessages(), 0);
  PresentBackBuffer();
  EXPECT_EQ(PumpMessages(), -1);
  // Goes on presenting well beyond pass 3, so the scheduled key would show if the closed pump
  // still read the schedule.
  for (int i = 0; i < 5; ++i) {
    PresentBackBuffer();
    EXPECT_EQ(PumpMessages(), -1);
  }
  EXPECT_EQ(IsKeyDown(MEDIA_KEY_ESCAPE), 0);  // nothing is pumped after the close
  EXPECT_EQ(EndMediaKit(), 0);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(EndMediaKit(), -1);
}

TEST(ScriptKit, ScheduledInputTakesEffectAtThePumpAfterItsPass) {
  ResetScript();
  ScheduleKeyDown(0, 30);
  ScheduleKeyUp(2, 30);
  ScheduleMouseButton(1, 0, 1, 1920, 1080);
  ScheduleWindowActive(3, 0);
  ScheduleWheelNotches(1, 2);
  // Two notches are 240 units; less 60 that leaves 180, which holds one whole notch of 120.
  ScheduleWheelUnits(1, -60);
  ScheduleJoypadButton(4, 2, 7, 1);
  const char* both[] = {"/x/one.wav", "/x/two.wav"};
  ScheduleDroppedPaths(1, both, 2);
  // Set before the pump that reaches pass 1; with the setting off the two paths would be
  // discarded.
  SetAcceptDroppedFiles(1);
  ASSERT_EQ(InitMediaKit(), 0);
  EXPECT_EQ(IsKeyDown(30), 0);  // not before the first pump
  PumpMessages();
  EXPECT_EQ(IsKeyDown(30), 1);
  // The present makes pass 1 current, yet the wheel and the drops stay empty until the next pump
  // applies them.
  PresentBackBuffer();
  EXPECT_EQ(TakeWheelNotches(1), 0);
  EXPECT_EQ(GetDroppedFileCount(), 0);
  PumpMessages();
  EXPECT_EQ(IsKeyDown(30), 1);        // held across passes
  EXPECT_EQ(TakeWheelNotches(1), 1);  // 240 - 60 units
  EXPECT_EQ(GetDroppedFileCount(), 2);
  char path[MEDIA_PATH_CAPACITY];
  // Paths come out in the order in which they were dropped.
  ASSERT_EQ(TakeDroppedPath(path, sizeof path), 0);
  EXPECT_STREQ(path, "/x/one.wav");
  PresentBackBuffer();
  PumpMessages();
  EXPECT_EQ(IsKeyDown(30), 0);
  EXPECT_NE(IsAnyInputDown(), 0);  // the mouse button at the far corner
  PresentBackBuffer();
  PumpMessages();
  // The mouse button was never released; it stops counting because the window is inactive from
  // pass 3.
  EXPECT_EQ(IsAnyInputDown(), 0);  // window no longer active
  PresentBackBuffer();
  PumpMessages();
  // The window is still inactive here, so joypad input counts regardless of the window's state.
  EXPECT_NE(IsAnyInputDown(), 0);  // joypad 2
  EndMediaKit();
}

TEST(ScriptKit, EveryRunReplaysTheScheduleFromPassZero) {
  ResetScript();
  // Due at pass 1, so both runs must see the key up at their first pump and down at their second.
  // A key state or pass number carried over from the first run would fail the second.
  ScheduleKeyDown(1, MEDIA_KEY_LSHIFT);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(InitMediaKit(), 0);
    PumpMessages();
    EXPECT_EQ(IsKeyDown(MEDIA_KEY_LSHIFT), 0);
    PresentBackBuffer();
    PumpMessages();
    EXPECT_EQ(IsKeyDown(MEDIA_KEY_LSHIFT), 1);
    EndMediaKit();
  }
  EXPECT_EQ(GetScriptInitCount(), 2);
  EXPECT_EQ(GetScriptEndCount(), 2);
}

TEST(ScriptKit, PresentsAndWaitsStepVirtualTime) {
  ResetScript();
  ASSERT_EQ(InitMediaKit(), 0);
  EXPECT_EQ(GetScriptTicks(), 0);
  PresentBackBuffer();
  // A second has 60000 ticks, so a present is 1000 ticks and a millisecond is 60, both whole
  // numbers that add up without rounding.
  EXPECT_EQ(GetScriptTicks(), SCRIPT_TICKS_PER_SECOND / 60);
  WaitMilliseconds(41);
  EXPECT_EQ(GetScriptTicks(), 1000 + 41 * 60);
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([] {
      // Four threads wait 250 times 1 ms each. The total must be exactly 1000 ms more, so an
      // update lost between threads would show.
      for (int j = 0; j < 250; ++j) WaitMilliseconds(1);
    });
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(GetScriptTicks(), 1000 + 41 * 60 + 1000 * 60);
  WaitMilliseconds(-5);
  EXPECT_EQ(GetScriptTicks(), 1000 + 41 * 60 + 1000 * 60);
  EndMediaKit();
  ASSERT_EQ(InitMediaKit(), 0);
  EXPECT_EQ(GetScriptTicks(), 0);
  EndMediaKit();
}

TEST(ScriptKit, DropsNeedTheAcceptingSetting) {
  ResetScript();
  ScheduleDroppedPath(0, "/x/ignored.wav");
  ASSERT_EQ(InitMediaKit(), 0);
  PumpMessages();
  EXPECT_EQ(GetDroppedFileCount(), 0);
  EndMediaKit();
  // The same scheduled drop is replayed in the second run. A count of 1 also shows that the path
  // ignored in the first run was not kept.
  SetAcceptDroppedFiles(1);
  ASSERT_EQ(InitMediaKit(), 0);
  PumpMessages();
  EXPECT_EQ(GetDroppedFileCount(), 1);
  EndMediaKit();
}

TEST(ScriptKit, InitCanBeMadeToFailOnce) {
  ResetScript();
  // The forced failure is used up by one init. A failed init leaves no kit running, so pump and
  // end both refuse.
  FailNextMediaKitInit();
  EXPECT_EQ(InitMediaKit(), -1);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(EndMediaKit(), -1);
  EXPECT_EQ(InitMediaKit(), 0);
  EXPECT_EQ(InitMediaKit(), -1);  // already running
  EndMediaKit();
  // Of three init calls and two end calls, one each succeeded; refused and failed calls are not
  // counted.
  EXPECT_EQ(GetScriptInitCount(), 1);
  EXPECT_EQ(GetScriptEndCount(), 1);
}

namespace {
// Entry i of both vectors belongs to the i-th present.
struct SeenPictures {
  std::vector<int> Passes;
  std::vector<uint32_t> CornerPixels;
};
void RecordPicture(int pass, const uint32_t* pixels, void* user) {
  auto* seen = static_cast<SeenPictures*>(user);
  seen->Passes.push_back(pass);
  // Takes the pixel's value at once, since the program goes on drawing in the buffer after the
  // present.
  seen->CornerPixels.push_back(pixels[0]);
}
}  // namespace

// Present never clears: what was drawn stays in the next picture until the program clears it.
TEST(ScriptKit, HookSeesEveryPresentedPictureAndPresentKeepsTheBuffer) {
  ResetScript();
  SeenPictures seen;
  // The hook receives the address of seen, so seen has to outlive the last present.
  SetScriptPresentHook(RecordPicture, &seen);
  ASSERT_EQ(InitMediaKit(), 0);
  PresentBackBuffer();
  DrawFilledRectAA(0, 0, 1, 1, 0xFFFFFF, 1, 0.0f);
  PresentBackBuffer();
  PresentBackBuffer();
  ClearDrawTarget();
  PresentBackBuffer();
  EndMediaKit();
  EXPECT_EQ(seen.Passes, (std::vector<int>{0, 1, 2, 3}));
  // Pass 0 is blank, pass 1 shows the white pixel, pass 2 repeats it without a new draw, and pass
  // 3 follows the clear.
  EXPECT_EQ(seen.CornerPixels, (std::vector<uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0}));
  EXPECT_EQ(GetScriptPresentCount(), 4);
}

TEST(ScriptKit, APassLimitClosesAWindowThatNobodyCloses) {
  ResetScript();
  SetScriptPassLimit(50);
  ASSERT_EQ(InitMediaKit(), 0);
  int passes = 0;
  // The bound of 1000 ends the loop even if the pass limit does not work, so the test fails
  // instead of hanging.
  while (PumpMessages() == 0 && passes < 1000) {
    PresentBackBuffer();
    ++passes;
  }
  EndMediaKit();
  EXPECT_EQ(passes, 50);
  EXPECT_TRUE(DidScriptHitPassLimit());
}

TEST(ScriptKit, SettingsAreRecordedAndOddModesRefused) {
  EXPECT_EQ(SetWindowTitle("Tamsurel"), 0);
  EXPECT_EQ(SetGraphicsMode(1920, 1080, 32, 60), 0);
  EXPECT_EQ(SetGraphicsMode(640, 480, 32, 60), -1);
  EXPECT_EQ(SetGraphicsMode(1920, 1080, 16, 60), -1);
  EXPECT_EQ(SetWindowTitle(nullptr), -1);
  EXPECT_EQ(GetColorValue(255, 255, 255), 0xFFFFFFu);
  // Components are clamped to 0..255 rather than wrapped: 300 becomes 0xFF, -4 becomes 0, and 0x12
  // stays.
  EXPECT_EQ(GetColorValue(300, -4, 0x12), 0xFF0012u);
  EXPECT_EQ(SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER), 0);
  EXPECT_EQ(SetDrawTarget(7), -1);
}
