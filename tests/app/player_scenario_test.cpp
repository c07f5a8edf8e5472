// The whole player on the scripted backend: what it shows and plays from the drop to the end,
// the loop section at work, pausing, Shift, Escape, drops, closing the window and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player.h"
#include "app/scenario.h"
#include "app/tamsurel.h"
#include "media/script/script.h"

namespace {

const int64_t kSoundFrames = 5 * TEST_SOUND_RATE;
const int64_t kLoopStartFrame = TEST_SOUND_RATE;  // the usual section: 1 s to 3 s

class PlayerTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteTextFile(LOOP_SECTION_FILE_NAME, "0 1 0\n0 3 0\n");
    sound = WriteIndexCodedWave("tone.wav", kSoundFrames);
  }

  // Drops the test sound at pass 2 and starts it with a tap at pass 6: the first playing
  // picture is that of pass 7.
  void ScheduleDropAndStart(void) {
    ScheduleDroppedPath(2, sound.c_str());
    ScheduleTap(6);
  }

  std::string sound;
};

// A pause at `pause` that lasts until a tap at `resume`, and the window closed at `close`.
void SchedulePauseResumeAndClose(ScenarioActions* actions, int pause, int resume, int close) {
  SchedulePause(actions, pause);
  ScheduleTap(resume);
  ScheduleWindowClose(close);
}

// Every kit object is gone once the program has returned.
void ExpectCleanEnd(const ScenarioResult& result) {
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.HitPassLimit, 0);
  EXPECT_EQ(result.EndCount, 1);
  EXPECT_EQ(result.SoundsLeftAtClose, 0);
  EXPECT_EQ(result.LiveSoundsAfter, 0);
  EXPECT_EQ(result.StoreLiveAfter, 0);
}

TEST_F(PlayerTest, DropStartsFromTheLoopStart) {
  ScheduleDropAndStart();
  ScheduleWindowClose(30);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(0, 7), "WWSSSSS");
  EXPECT_EQ(screens.substr(7), std::string(screens.size() - 7, 'L'));
  EXPECT_EQ(result.Passes[10].KitVolume, 255);

  // The first pass finds the loop start moved from its initial 0 and restarts once more from it.
  std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].FirstSource, kLoopStartFrame);
  EXPECT_EQ(runs[0].CaptureStart, result.Passes[7].CapturedFrames);
  EXPECT_EQ(runs[1].FirstSource, kLoopStartFrame);
  EXPECT_EQ(runs[1].CaptureStart + runs[1].Length, (int64_t)result.Heard.size());
}

TEST_F(PlayerTest, RestartsAtTheLoopEnd) {
  WriteTextFile(LOOP_SECTION_FILE_NAME, "0 1 0 0 1 500");
  ScheduleDropAndStart();
  ScheduleWindowClose(130);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
  ASSERT_GE(runs.size(), 4u);
  const int64_t loopEndFrame = TEST_SOUND_RATE * 3 / 2;
  for (size_t i = 1; i + 1 < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].FirstSource, kLoopStartFrame);
    int64_t last = runs[i].FirstSource + runs[i].Length - 1;
    EXPECT_GE(last, loopEndFrame - 1);
    EXPECT_LE(last, loopEndFrame + TEST_FRAMES_PER_PASS);
  }
}

TEST_F(PlayerTest, EditingTheFileMovesTheLoop) {
  ScheduleDropAndStart();
  ScheduleWindowClose(120);
  ScenarioActions actions;
  // A new start restarts within the pass; a later end alone restarts nothing until it is reached.
  actions.insert({20, [] { WriteLoopSectionFile("0 2 0 0 3 0"); }});
  actions.insert({30, [] { WriteLoopSectionFile("0 2 0 0 2 900"); }});
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ(runs[2].FirstSource, 2 * TEST_SOUND_RATE);
  EXPECT_EQ(runs[2].CaptureStart, result.Passes[21].CapturedFrames);
  int64_t newEndFrame = 2 * TEST_SOUND_RATE + TEST_SOUND_RATE * 9 / 10;
  int64_t last = runs[2].FirstSource + runs[2].Length - 1;
  EXPECT_GE(last, newEndFrame - 1);
  EXPECT_LE(last, newEndFrame + TEST_FRAMES_PER_PASS);
  EXPECT_EQ(runs[3].FirstSource, 2 * TEST_SOUND_RATE);
}

TEST_F(PlayerTest, PauseAndResumeContinueFromTheSameFrame) {
  ScheduleDropAndStart();
  ScenarioActions actions;
  SchedulePauseResumeAndClose(&actions, 20, 30, 45);
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(19, 13), "LPPPPPPPPPPPE");

  // The frames heard before the pause and after it join up; the resume applies 2 x 100.
  HeardRun pause = FindSilence(result, result.Passes[10].CapturedFrames);
  EXPECT_EQ(pause.CaptureStart, result.Passes[20].CapturedFrames);
  EXPECT_EQ(pause.Length, 11 * TEST_FRAMES_PER_PASS);
  int64_t lastBefore = result.Heard[(size_t)pause.CaptureStart - 1];
  double factor = KitVolumeFactor(200);
  int64_t resumedAt = pause.CaptureStart + pause.Length;
  for (int64_t k = 0; k < 50; ++k)
    EXPECT_NEAR(HeardSourceAt(result, resumedAt + k, factor), lastBefore + 1 + k, 2);

  // The paused clock holds the position where playback stopped and the length of the file.
  PlayClock stopped = result.Passes[20].Clock;
  EXPECT_EQ(stopped.CurrentSeconds * 1000 + stopped.CurrentMilliseconds,
            (lastBefore + 1) * 1000 / TEST_SOUND_RATE);
  EXPECT_EQ(stopped.TotalSeconds, 5);
  EXPECT_EQ(stopped.TotalMilliseconds, 0);
  uint64_t clock = ReferenceBandHash(BAND_532, 872, 533, ClockText(stopped));
  uint64_t volume = ReferenceBandHash(BAND_500, 866, 500, StartLineText(100));
  for (int pass = 21; pass <= 30; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(result.Passes[pass].Bands[BAND_532], clock);
    EXPECT_EQ(result.Passes[pass].Bands[BAND_500], volume);
    EXPECT_GT(result.Passes[pass].BarPixels, 0);
  }
}

TEST_F(PlayerTest, ShiftOnThePausedScreenRestartsFromTheLoopStart) {
  const int shiftKeys[] = {MEDIA_KEY_LSHIFT, MEDIA_KEY_RSHIFT};
  for (int shift : shiftKeys) {
    SCOPED_TRACE(shift);
    ResetScript();
    ScheduleDropAndStart();
    ScenarioActions actions;
    SchedulePause(&actions, 40);
    ScheduleKeyDown(45, shift);
    ScheduleKeyUp(46, shift);
    ScheduleWindowClose(60);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    // Shift counts as input: the paused screen ends in the pass that restarts.
    EXPECT_EQ(GetScreens(result).substr(39, 8), "LPPPPPPE");
    HeardRun pause = FindSilence(result, result.Passes[30].CapturedFrames);
    ASSERT_EQ(pause.Length, 6 * TEST_FRAMES_PER_PASS);
    // The restart plays at once and the resume then sets the volume on the playing sound,
    // which the mixer ramps; a little later the frames are those after the loop start.
    int64_t resumedAt = pause.CaptureStart + pause.Length;
    const int64_t later = 10 * TEST_FRAMES_PER_PASS;
    EXPECT_NEAR(HeardSourceAt(result, resumedAt + later, KitVolumeFactor(200)), kLoopStartFrame + later, 2);
  }
}

TEST_F(PlayerTest, KeyHeldWhilePlayingAlternatesPauseAndPlay) {
  ScheduleDropAndStart();
  ScheduleKeyDown(20, TAP_KEY);
  ScheduleKeyUp(30, TAP_KEY);
  ScheduleWindowClose(50);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(18, 14), "LLPEPEPEPEPELL");
  // Sound and silence alternate pass by pass while the key is held.
  for (int pass = 20; pass < 30; ++pass) {
    SCOPED_TRACE(pass);
    int64_t middle = result.Passes[pass].CapturedFrames + TEST_FRAMES_PER_PASS / 2;
    bool silent = result.Heard[(size_t)middle] < 0;
    EXPECT_EQ(silent, pass % 2 == 0);
  }
}

struct EscapeCase {
  const char* name;
  int escapePass;
  int escapePump;  // which pump after that pass's present sees it go down
  bool pauseFirst;
  const char* screensFromPass18;  // what is shown from pass 18 to the end
};

TEST_F(PlayerTest, EscapeEndsPlayingAndPaused) {
  const EscapeCase cases[] = {
      // Seen first by the end-of-pass test of a playing pass: the program ends there.
      {"playing", 20, 0, false, "LL"},
      // Down just after a playing pass's end test: the next pass's input test pauses, the
      // paused pass resumes at once, and the end of that playing pass ends the program.
      {"playing, seen first as input", 20, 1, false, "LLPE"},
      // Paused: resumes, and the playing pass that follows ends the program.
      {"paused", 25, 0, true, "LLPPPPPPE"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScript();
    ScheduleDropAndStart();
    ScenarioActions actions;
    if (c.pauseFirst) SchedulePause(&actions, 20);
    ScheduleKeyAtPump(c.escapePass, c.escapePump, MEDIA_KEY_ESCAPE, 1);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    EXPECT_EQ(GetScreens(result).substr(18), c.screensFromPass18);
  }
}

TEST_F(PlayerTest, EscapeDoesNothingOnTheDropPromptAndStartsFromTheStartScreen) {
  ScheduleKeyDown(1, MEDIA_KEY_ESCAPE);
  ScheduleKeyUp(5, MEDIA_KEY_ESCAPE);
  ScheduleDroppedPath(8, sound.c_str());
  ScheduleKeyDown(12, MEDIA_KEY_ESCAPE);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  // Held from the start screen on, Escape starts playback, pauses the first pass once as any
  // input, and ends the program at that pass's end.
  EXPECT_EQ(GetScreens(result), "WWWWWWWWSSSSSPE");
  EXPECT_FALSE(GetSoundingRuns(result.Heard).empty());
}

// Escape down at the last test of a playing pass but let go by the test that ends the cycle:
// the store and the sound are released and the drop prompt shows again, ready for a new file.
TEST_F(PlayerTest, EscapeLetGoBeforeTheCycleEndsLeadsBackToTheDropPrompt) {
  ScheduleDropAndStart();
  ScheduleKeyAtPump(20, 0, MEDIA_KEY_ESCAPE, 1);  // after the pass's own input test
  ScheduleKeyAtPump(20, 1, MEDIA_KEY_ESCAPE, 0);  // before the cycle's end tests it again
  ScheduleDroppedPath(30, sound.c_str());
  ScheduleTap(34);
  ScheduleWindowClose(45);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  SCOPED_TRACE(screens);
  EXPECT_EQ(screens.substr(0, 20), "WWSSSSSLLLLLLLLLLLLL");
  EXPECT_EQ(screens.substr(20, 10), std::string(10, 'W'));
  EXPECT_EQ(result.Passes[20].LiveSounds, 0);
  EXPECT_EQ(result.Passes[20].StoreFrames, -1);
  EXPECT_EQ(screens.substr(30, 5), "SSSSS");
  EXPECT_EQ(screens.substr(35), std::string(screens.size() - 35, 'L'));
  EXPECT_GT(result.Passes.back().StoreFrames, 0);
}

TEST_F(PlayerTest, DropWhilePlayingOrPausedReplacesTheSound) {
  const int64_t kSecondOffset = 100000;
  std::string second = WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, kSecondOffset);
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    ResetScript();
    ScheduleDropAndStart();
    ScenarioActions actions;
    if (paused) SchedulePause(&actions, 20);
    ScheduleDroppedPath(24, second.c_str());
    ScheduleTap(30);
    ScheduleWindowClose(50);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    std::string screens = GetScreens(result);
    EXPECT_EQ(screens.substr(25, 6), "SSSSSS");
    EXPECT_EQ(screens.substr(32), std::string(screens.size() - 32, 'L'));
    // The first store and sound are gone as soon as the new file has been taken.
    const PassRecord& first = result.Passes[20];
    const PassRecord& during = result.Passes[26];
    EXPECT_EQ(first.StoreFrames, kSoundFrames);
    EXPECT_EQ(during.StoreFrames, 6 * TEST_SOUND_RATE);
    EXPECT_EQ(during.LiveSounds, 1);
    EXPECT_NE(during.Sound, first.Sound);
    int64_t startScreenMiddle = result.Passes[27].CapturedFrames;
    EXPECT_EQ(result.Heard[(size_t)startScreenMiddle], -1);
    // The new file starts from its loop start at 2 x VolumePercent.
    EXPECT_EQ(result.Passes[35].KitVolume, 200);
    HeardRun silence = FindSilence(result, result.Passes[19].CapturedFrames);
    ASSERT_GT(silence.Length, 0);
    int64_t startedAt = silence.CaptureStart + silence.Length;
    EXPECT_NEAR(HeardSourceAt(result, startedAt, KitVolumeFactor(200)), kSecondOffset + kLoopStartFrame, 2);
    // The loop start is unchanged since the last check, so the first pass restarts nothing.
    const int64_t later = 5 * TEST_FRAMES_PER_PASS;
    EXPECT_NEAR(HeardSourceAt(result, startedAt + later, KitVolumeFactor(200)),
                kSecondOffset + kLoopStartFrame + later, 2);
  }
}

TEST_F(PlayerTest, SeveralDroppedFilesAreTakenOnePerDropTest) {
  std::string second = WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, 100000);
  std::string third = WriteIndexCodedWave("third.wav", 7 * TEST_SOUND_RATE, 200000);
  const char* paths[] = {sound.c_str(), second.c_str(), third.c_str()};
  ScheduleDroppedPaths(2, paths, 3);
  ScheduleTap(6);
  ScheduleTap(12);
  ScheduleTap(18);
  ScheduleWindowClose(30);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  // Each file has its own start screen; one playing pass presents, then takes the next file.
  EXPECT_EQ(GetScreens(result).substr(0, 21), "WWSSSSSLSSSSSLSSSSSLL");
  EXPECT_EQ(result.Passes[4].StoreFrames, kSoundFrames);
  EXPECT_EQ(result.Passes[10].StoreFrames, 6 * TEST_SOUND_RATE);
  EXPECT_EQ(result.Passes[16].StoreFrames, 7 * TEST_SOUND_RATE);
  EXPECT_EQ(result.Passes[29].StoreFrames, 7 * TEST_SOUND_RATE);
  for (const PassRecord& pass : result.Passes) EXPECT_LE(pass.LiveSounds, 1);
}

struct CloseCase {
  const char* name;
  bool drop;
  bool play;
  bool pause;
  int closePass;
  const char* screens;
};

TEST_F(PlayerTest, ClosingTheWindowEndsWithZeroAndReleasesEverything) {
  const CloseCase cases[] = {
      {"drop prompt", false, false, false, 3, "WWW"},
      {"first start screen", true, false, false, 5, "WWSSS"},
      {"paused", true, true, true, 25, "WWSSSSSLLLLLLLLLLLLLPPPPPE"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScript();
    ScenarioActions actions;
    if (c.drop) ScheduleDroppedPath(2, sound.c_str());
    if (c.play) ScheduleTap(6);
    if (c.pause) SchedulePause(&actions, 20);
    ScheduleWindowClose(c.closePass);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    EXPECT_EQ(GetScreens(result), c.screens);
    if (!c.drop) {
      EXPECT_EQ(result.Passes.back().Store, -1);
    }
  }
}

TEST_F(PlayerTest, FileThatCannotBeDecodedPlaysNothing) {
  WriteTextFile("noise.wav", std::string("RIFF\x10\x00\x00\x00WAVEjunk", 16) + std::string(3000, '\x5a'));
  ScheduleDroppedPath(2, (directory.Path + "/noise.wav").c_str());
  ScheduleTap(6);
  ScenarioActions actions;
  SchedulePauseResumeAndClose(&actions, 20, 25, 35);
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens, "WWSSSSS" + std::string(13, 'E') + "PPPPPP" + std::string(9, 'E'));
  EXPECT_LT(result.Passes[10].Store, 0);
  EXPECT_LT(result.Passes[10].Sound, 0);
  for (int64_t heard : result.Heard) ASSERT_EQ(heard, -1);
  // With no sound both times are -1: the clock prints its milliseconds as -01.
  PlayClock none = {0, 0, -1, 0, 0, -1};
  EXPECT_EQ(result.Passes[22].Bands[BAND_532], ReferenceBandHash(BAND_532, 872, 533, ClockText(none)));
}

TEST_F(PlayerTest, InitialisationFailureReturnsMinusOneAndTheNextRunStartsAfresh) {
  FailNextMediaKitInit();
  EXPECT_EQ(RunTamsurel(), -1);
  EXPECT_EQ(GetScriptInitCount(), 0);
  EXPECT_EQ(GetScriptEndCount(), 0);
  ScheduleDropAndStart();
  ScheduleWindowClose(12);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  EXPECT_EQ(GetScreens(result), "WWSSSSSLLLLL");
}

}  // namespace
