// One press, one action: an input held across any number of passes on each screen starts,
// pauses, resumes or restarts once under --press-once, and acts on every pass it is seen
// without it; a later press acts again, and Escape still quits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/script/script.h"
#include "tests/app/scenario.h"

namespace {

const int64_t kLoopStartFrame = TEST_SOUND_RATE;  // the section: 1 s to 3 s
const int kPressPass = 30;                        // on the start screen: kStartPressPass
const int kStartPressPass = 8;
const int kPausePass = 20;  // the paused screen's cases pause here first

enum PressScreen { ON_START, ON_PLAYING, ON_PAUSED, SHIFT_ON_PAUSED };
enum PressInput { KEY, MOUSE_BUTTON, JOYPAD_BUTTON };

// What the run did, counted from its pictures and its sound.
struct PressActions {
  int Starts;    // start prompts left
  int Pauses;    // paused screens entered
  int Resumes;   // paused screens left
  int Restarts;  // plays from the loop start after the first pause
};

void SchedulePress(PressInput input, int keyCode, int pass, int down) {
  if (input == KEY && down) ScheduleKeyDown(pass, keyCode);
  if (input == KEY && !down) ScheduleKeyUp(pass, keyCode);
  if (input == MOUSE_BUTTON) ScheduleMouseButton(pass, 0, down, 960, 540);
  if (input == JOYPAD_BUTTON) ScheduleJoypadButton(pass, 0, 3, down);
}

PressActions CountActions(const ScenarioResult& result) {
  PressActions actions = {};
  // The last picture is left out: a window closed on the paused screen resumes on its way out.
  std::string screens = GetScreens(result);
  for (size_t i = 1; i + 1 < screens.size(); ++i) {
    actions.Starts += screens[i - 1] == 'S' && screens[i] != 'S';
    actions.Pauses += screens[i - 1] != 'P' && screens[i] == 'P';
    actions.Resumes += screens[i - 1] == 'P' && screens[i] != 'P';
  }
  const int64_t pausedAt = result.Passes[kPausePass].CapturedFrames;
  for (const HeardRun& run : GetSoundingRuns(result.Heard))
    actions.Restarts += run.FirstSource == kLoopStartFrame && run.CaptureStart > pausedAt;
  return actions;
}

// Runs the player with the screen's input held from its press pass across `passes` passes,
// and counts only what that input did.
PressActions RunHeldPress(PressScreen screen, PressInput input, int passes, bool pressOnce,
                          const std::string& sound) {
  ResetScript();
  ScheduleDroppedPath(DROP_PASS, sound.c_str());
  ScenarioActions actions;
  int pressPass = kStartPressPass;
  if (screen != ON_START) {
    ScheduleTap(START_TAP_PASS);
    pressPass = kPressPass;
  }
  if (screen == ON_PAUSED || screen == SHIFT_ON_PAUSED) SchedulePause(&actions, kPausePass);
  int keyCode = screen == SHIFT_ON_PAUSED ? static_cast<int>(MEDIA_KEY_LSHIFT) : static_cast<int>(TAP_KEY);
  SchedulePress(input, keyCode, pressPass, 1);
  SchedulePress(input, keyCode, pressPass + passes, 0);
  ScheduleWindowClose(pressPass + passes + 30);
  std::vector<std::string> arguments;
  if (pressOnce) arguments.push_back("--press-once");
  ScenarioResult result = RunScenario(actions, arguments);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.HitPassLimit, 0);
  PressActions counted = CountActions(result);
  // The way to the screen: its start, and on the paused screen its pause.
  if (screen != ON_START) counted.Starts -= 1;
  if (screen == ON_PAUSED || screen == SHIFT_ON_PAUSED) counted.Pauses -= 1;
  return counted;
}

struct HeldCase {
  PressScreen Screen;
  int Passes;
  PressActions Today;  // without --press-once
};

class PressOnceTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteLoopSectionFile("0 1 0\n0 3 0\n");
    sound = WriteIndexCodedWave("tone.wav", 5 * TEST_SOUND_RATE);
  }
  std::string sound;
};

TEST_F(PressOnceTest, AHeldInputActsOnceOnEachScreen) {
  const char* const screenNames[] = {"start prompt", "playing", "paused", "Shift on the paused screen"};
  const char* const inputNames[] = {"key", "mouse button", "joypad button"};
  // Without the option the screens test what is down: every test that sees the input acts, so
  // a pause is followed by a resume while it is held, and what is left depends on the passes.
  const HeldCase cases[] = {
      {ON_START, 1, {1, 0, 0, 0}},        {ON_START, 2, {1, 1, 1, 0}},
      {ON_START, 3, {1, 1, 1, 0}},        {ON_START, 10, {1, 5, 5, 0}},
      {ON_PLAYING, 1, {0, 1, 1, 0}},      {ON_PLAYING, 2, {0, 1, 1, 0}},
      {ON_PLAYING, 3, {0, 2, 2, 0}},      {ON_PLAYING, 10, {0, 5, 5, 0}},
      {ON_PAUSED, 1, {0, 0, 1, 0}},       {ON_PAUSED, 2, {0, 0, 1, 0}},
      {ON_PAUSED, 3, {0, 1, 2, 0}},       {ON_PAUSED, 10, {0, 4, 5, 0}},
      {SHIFT_ON_PAUSED, 1, {0, 0, 1, 1}}, {SHIFT_ON_PAUSED, 2, {0, 0, 1, 1}},
      {SHIFT_ON_PAUSED, 3, {0, 1, 2, 2}}, {SHIFT_ON_PAUSED, 10, {0, 4, 5, 5}},
  };
  for (const HeldCase& c : cases) {
    for (PressInput input : {KEY, MOUSE_BUTTON, JOYPAD_BUTTON}) {
      if (c.Screen == SHIFT_ON_PAUSED && input != KEY) continue;
      for (bool pressOnce : {false, true}) {
        SCOPED_TRACE(std::string(screenNames[c.Screen]) + ", " + inputNames[input] + " held across " +
                     std::to_string(c.Passes) + " passes" + (pressOnce ? ", --press-once" : ""));
        // Shift restarts and, being input itself, resumes in the same pass, as without the option.
        PressActions once = {c.Screen == ON_START, c.Screen == ON_PLAYING,
                             c.Screen == ON_PAUSED || c.Screen == SHIFT_ON_PAUSED,
                             c.Screen == SHIFT_ON_PAUSED};
        PressActions expected = pressOnce ? once : c.Today;
        PressActions counted = RunHeldPress(c.Screen, input, c.Passes, pressOnce, sound);
        EXPECT_EQ(counted.Starts, expected.Starts);
        EXPECT_EQ(counted.Pauses, expected.Pauses);
        EXPECT_EQ(counted.Resumes, expected.Resumes);
        EXPECT_EQ(counted.Restarts, expected.Restarts);
      }
    }
  }
}

// Under --press-once a held input acts again once it has been let go and pressed anew, one
// pressed while another is held acts, and Escape quits however the others stand.
TEST_F(PressOnceTest, ANewPressActsAgainAndEscapeStillQuits) {
  ScheduleDropAndStart(sound);
  ScheduleKeyDown(30, TAP_KEY);  // pauses, then held
  ScheduleKeyUp(40, TAP_KEY);
  ScheduleKeyDown(45, TAP_KEY);       // resumes, then held
  ScheduleJoypadButton(55, 0, 1, 1);  // pauses while the key is held
  ScheduleKeyDown(65, MEDIA_KEY_ESCAPE);
  ScheduleWindowClose(120);
  ScenarioResult result = RunScenario(ScenarioActions(), {"--press-once"});
  EXPECT_EQ(result.ExitCode, 0);
  // Paused from the key's press to the new press, playing from there to the joypad's, paused
  // until Escape: its pass resumes on the way out, and the program ends.
  EXPECT_EQ(GetScreens(result), "WWSSSSS" + std::string(23, 'L') + std::string(16, 'P') + "E" +
                                    std::string(8, 'L') + std::string(11, 'P') + "E");
  EXPECT_EQ(result.HitPassLimit, 0);
}

}  // namespace
