// The whole player on the scripted backend: what it shows and plays from the drop to the end,
// the loop section at work, pausing, Shift, Escape, drops, closing the window and bad input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tamsurel.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"

namespace {

const int64_t kSoundFrames = 5 * TEST_SOUND_RATE;
const int64_t kLoopStartFrame = TEST_SOUND_RATE;  // the usual section: 1 s to 3 s

class PlayerTest : public PlayerScenarioTest {
 protected:
  void SetUp() override {
    PlayerScenarioTest::SetUp();
    WriteLoopSectionFile("0 1 0\n0 3 0\n");
    sound = WriteIndexCodedWave("tone.wav", kSoundFrames);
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
  ScheduleDropAndStart(sound);
  ScheduleWindowClose(30);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(0, FIRST_PLAYING_PASS), "WWSSSSS");
  EXPECT_EQ(screens.substr(FIRST_PLAYING_PASS), std::string(screens.size() - FIRST_PLAYING_PASS, 'L'));
  EXPECT_EQ(result.Passes.back().KitVolume, 200);

  // The first pass finds the loop start moved from its initial 0 and restarts once more from it.
  std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].FirstSource, kLoopStartFrame);
  EXPECT_EQ(runs[0].CaptureStart, result.Passes[FIRST_PLAYING_PASS].CapturedFrames);
  EXPECT_EQ(runs[1].FirstSource, kLoopStartFrame);
  EXPECT_EQ(runs[1].CaptureStart + runs[1].Length, (int64_t)result.Heard.size());
}

TEST_F(PlayerTest, RestartsAtTheLoopEnd) {
  WriteLoopSectionFile("0 1 0 0 1 500");
  ScheduleDropAndStart(sound);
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

// Virtual time is exact, so an end written as exactly the time that a pass's check will read
// restarts in that very pass. The time there is not a whole millisecond: the end's own frame
// lies behind the position, where the sound could not meet it by itself.
TEST_F(PlayerTest, RestartsInThePassWhoseTimeEqualsTheLoopEnd) {
  const int ending = 20;
  ScheduleDropAndStart(sound);
  ScheduleWindowClose(30);
  ScenarioActions actions;
  actions.insert({ending, [] {
                    // The check that follows this present reads the time one refresh of playing later.
                    int64_t frames = GetSoundPlayPositionFrames(CurrentSound) + TEST_FRAMES_PER_PASS;
                    EXPECT_NE(frames * 1000 % TEST_SOUND_RATE, 0);
                    WriteLoopSectionFile("0 1 0 0 0 " + std::to_string(frames * 1000 / TEST_SOUND_RATE));
                  }});
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[2].FirstSource, kLoopStartFrame);
  EXPECT_EQ(runs[2].CaptureStart, result.Passes[ending + 1].CapturedFrames);
}

TEST_F(PlayerTest, EditingTheFileMovesTheLoop) {
  const int newStart = 20, newEnd = 30;
  ScheduleDropAndStart(sound);
  ScheduleWindowClose(120);
  ScenarioActions actions;
  // A new start restarts within the pass; a later end alone restarts nothing until it is reached.
  actions.insert({newStart, [] { WriteLoopSectionFile("0 2 0 0 3 0"); }});
  actions.insert({newEnd, [] { WriteLoopSectionFile("0 2 0 0 2 900"); }});
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::vector<HeardRun> runs = GetSoundingRuns(result.Heard);
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ(runs[2].FirstSource, 2 * TEST_SOUND_RATE);
  EXPECT_EQ(runs[2].CaptureStart, result.Passes[newStart + 1].CapturedFrames);
  int64_t newEndFrame = 2 * TEST_SOUND_RATE + TEST_SOUND_RATE * 9 / 10;
  int64_t last = runs[2].FirstSource + runs[2].Length - 1;
  EXPECT_GE(last, newEndFrame - 1);
  EXPECT_LE(last, newEndFrame + TEST_FRAMES_PER_PASS);
  EXPECT_EQ(runs[3].FirstSource, 2 * TEST_SOUND_RATE);
}

TEST_F(PlayerTest, PauseAndResumeContinueFromTheSameFrame) {
  const int paused = 20, resumed = 30;
  const int pausedPasses = resumed - paused + 1;
  ScheduleDropAndStart(sound);
  ScenarioActions actions;
  SchedulePauseResumeAndClose(&actions, paused, resumed, 45);
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(paused - 1, pausedPasses + 2), "L" + std::string(pausedPasses, 'P') + "E");

  // The frames heard before the pause and after it join up; the resume applies 2 x 100.
  HeardRun pause = FindSilence(result, result.Passes[FIRST_PLAYING_PASS].CapturedFrames);
  EXPECT_EQ(pause.CaptureStart, result.Passes[paused].CapturedFrames);
  EXPECT_EQ(pause.Length, pausedPasses * TEST_FRAMES_PER_PASS);
  int64_t lastBefore = result.Heard[static_cast<size_t>(pause.CaptureStart) - 1];
  double factor = KitVolumeFactor(200);
  int64_t resumedAt = pause.CaptureStart + pause.Length;
  for (int64_t k = 0; k < 50; ++k)
    EXPECT_NEAR(HeardSourceAt(result, resumedAt + k, factor), lastBefore + 1 + k, 2);

  // The paused clock holds the position where playback stopped and the length of the file.
  PlayClock stopped = result.Passes[paused].Clock;
  EXPECT_EQ(stopped.CurrentSeconds * 1000 + stopped.CurrentMilliseconds,
            (lastBefore + 1) * 1000 / TEST_SOUND_RATE);
  EXPECT_EQ(stopped.TotalSeconds, 5);
  EXPECT_EQ(stopped.TotalMilliseconds, 0);
  uint64_t clock = ReferenceBandHash(BAND_532, 872, 533, ClockText(stopped));
  uint64_t volume = ReferenceBandHash(BAND_500, 866, 500, StartLineText(100));
  for (int pass = paused + 1; pass <= resumed; ++pass) {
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
    const int paused = 40, pressed = 45;
    const int pausedPasses = pressed - paused + 1;
    ResetScript();
    ScheduleDropAndStart(sound);
    ScenarioActions actions;
    SchedulePause(&actions, paused);
    ScheduleKeyDown(pressed, shift);
    ScheduleKeyUp(pressed + 1, shift);
    ScheduleWindowClose(60);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    // Shift counts as input: the paused screen ends in the pass that restarts.
    EXPECT_EQ(GetScreens(result).substr(paused - 1, pausedPasses + 2),
              "L" + std::string(pausedPasses, 'P') + "E");
    HeardRun pause = FindSilence(result, result.Passes[FIRST_PLAYING_PASS].CapturedFrames);
    ASSERT_EQ(pause.Length, pausedPasses * TEST_FRAMES_PER_PASS);
    // The restart plays at once and the resume then sets the volume on the playing sound,
    // which the mixer ramps; a little later the frames are those after the loop start.
    int64_t resumedAt = pause.CaptureStart + pause.Length;
    const int64_t later = 10 * TEST_FRAMES_PER_PASS;
    EXPECT_NEAR(HeardSourceAt(result, resumedAt + later, KitVolumeFactor(200)), kLoopStartFrame + later, 2);
  }
}

// The paused screen reads nothing; the Shift restart reads the file again, so it starts from a
// loop start written while paused.
TEST_F(PlayerTest, ShiftRestartReadsTheFileWrittenWhilePaused) {
  const int paused = 20, pressed = 25;
  ScheduleWheelNotches(START_TAP_PASS, 1);  // 2 x 100 from the start, so the resume ramps nothing
  ScheduleDropAndStart(sound);
  ScenarioActions actions;
  SchedulePause(&actions, paused);
  actions.insert({paused + 2, [] { WriteLoopSectionFile("0 2 0 0 3 0"); }});
  ScheduleKeyDown(pressed, MEDIA_KEY_LSHIFT);
  ScheduleKeyUp(pressed + 1, MEDIA_KEY_LSHIFT);
  ScheduleWindowClose(pressed + 5);
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  HeardRun pause = FindSilence(result, result.Passes[FIRST_PLAYING_PASS].CapturedFrames);
  ASSERT_EQ(pause.CaptureStart, result.Passes[paused].CapturedFrames);
  int64_t resumedAt = pause.CaptureStart + pause.Length;
  EXPECT_NEAR(HeardSourceAt(result, resumedAt, KitVolumeFactor(200)), 2 * TEST_SOUND_RATE, 2);
}

TEST_F(PlayerTest, KeyHeldWhilePlayingAlternatesPauseAndPlay) {
  const int pressed = 20, letGo = 30;
  ScheduleDropAndStart(sound);
  ScheduleKeyDown(pressed, TAP_KEY);
  ScheduleKeyUp(letGo, TAP_KEY);
  ScheduleWindowClose(50);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens.substr(pressed - 2, 14), "LLPEPEPEPEPELL");
  // Sound and silence alternate pass by pass while the key is held.
  for (int pass = pressed; pass < letGo; ++pass) {
    SCOPED_TRACE(pass);
    int64_t middle = result.Passes[pass].CapturedFrames + TEST_FRAMES_PER_PASS / 2;
    bool silent = result.Heard[static_cast<size_t>(middle)] < 0;
    EXPECT_EQ(silent, pass % 2 == 0);
  }
}

struct EscapeCase {
  const char* name;
  int escapePass;
  int escapePump;  // which pump after that pass's present sees it go down
  bool pauseFirst;
  const char* screensShown;  // what is shown from two passes before pass 20 to the end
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
  const int paused = 20, shownFrom = paused - 2;
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScript();
    ScheduleDropAndStart(sound);
    ScenarioActions actions;
    if (c.pauseFirst) SchedulePause(&actions, paused);
    ScheduleKeyAtPump(c.escapePass, c.escapePump, MEDIA_KEY_ESCAPE, 1);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    EXPECT_EQ(GetScreens(result).substr(shownFrom), c.screensShown);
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
  const int escaped = 20, dropped = 30, tapped = 34;
  ScheduleDropAndStart(sound);
  ScheduleKeyAtPump(escaped, 0, MEDIA_KEY_ESCAPE, 1);  // after the pass's own input test
  ScheduleKeyAtPump(escaped, 1, MEDIA_KEY_ESCAPE, 0);  // before the cycle's end tests it again
  ScheduleDroppedPath(dropped, sound.c_str());
  ScheduleTap(tapped);
  ScheduleWindowClose(45);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  SCOPED_TRACE(screens);
  EXPECT_EQ(screens.substr(0, escaped), "WWSSSSSLLLLLLLLLLLLL");
  EXPECT_EQ(screens.substr(escaped, dropped - escaped), std::string(dropped - escaped, 'W'));
  EXPECT_EQ(result.Passes[escaped].LiveSounds, 0);
  EXPECT_EQ(result.Passes[escaped].StoreFrames, -1);
  EXPECT_EQ(screens.substr(dropped, tapped - dropped + 1), "SSSSS");
  EXPECT_EQ(screens.substr(tapped + 1), std::string(screens.size() - tapped - 1, 'L'));
  EXPECT_GT(result.Passes.back().StoreFrames, 0);
}

// A path that waits as a cycle begins goes straight to its start screen.
TEST_F(PlayerTest, PathWaitingAsACycleBeginsSkipsTheDropPrompt) {
  std::string second = WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, 100000);
  const int escaped = 20;
  const struct {
    const char* name;
    std::function<void()> schedule;
    int from;
    const char* screens;
    int64_t storeFrames;
  } cases[] = {
      {"dropped before the first pass",
       [&] {
         ScheduleDroppedPath(0, sound.c_str());
         ScheduleTap(4);
         ScheduleWindowClose(8);
       },
       0, "SSSSSLLL", kSoundFrames},
      // Escape let go between the two tests of the cycle's end, as two more files arrive.
      {"several queued as Escape leads back",
       [&] {
         ScheduleDropAndStart(sound);
         ScheduleKeyAtPump(escaped, 0, MEDIA_KEY_ESCAPE, 1);
         ScheduleKeyAtPump(escaped, 1, MEDIA_KEY_ESCAPE, 0);
         const char* paths[] = {second.c_str(), sound.c_str()};
         ScheduleDroppedPathsAtPump(escaped, 1, paths, 2);
         ScheduleWindowClose(escaped + 3);
       },
       escaped, "SSS", 6 * TEST_SOUND_RATE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScript();
    c.schedule();
    ScenarioResult result = RunScenario();
    ExpectCleanEnd(result);
    EXPECT_EQ(GetScreens(result).substr(c.from), c.screens);
    EXPECT_EQ(result.Passes[c.from].StoreFrames, c.storeFrames);
  }
}

TEST_F(PlayerTest, DropWhilePlayingOrPausedReplacesTheSound) {
  const int64_t kSecondOffset = 100000;
  std::string second = WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, kSecondOffset);
  const int pausedAt = 20, dropped = 24, tapped = 30;
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    ResetScript();
    ScheduleDropAndStart(sound);
    ScenarioActions actions;
    if (paused) SchedulePause(&actions, pausedAt);
    ScheduleDroppedPath(dropped, second.c_str());
    ScheduleTap(tapped);
    ScheduleWindowClose(50);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    std::string screens = GetScreens(result);
    // The start screen's picture is cleared as it ends: the pass that presents next after a drop
    // on the paused screen has drawn nothing.
    EXPECT_EQ(screens.substr(dropped + 1, tapped - dropped + 1), paused ? "SSSSSSE" : "SSSSSSL");
    EXPECT_EQ(screens.substr(tapped + 2), std::string(screens.size() - tapped - 2, 'L'));
    // The first store and sound are gone as soon as the new file has been taken.
    const PassRecord& first = result.Passes[pausedAt];
    const PassRecord& during = result.Passes[dropped + 2];
    EXPECT_EQ(first.StoreFrames, kSoundFrames);
    EXPECT_EQ(during.StoreFrames, 6 * TEST_SOUND_RATE);
    EXPECT_EQ(during.LiveSounds, 1);
    EXPECT_NE(during.Sound, first.Sound);
    int64_t startScreenMiddle = result.Passes[dropped + 3].CapturedFrames;
    EXPECT_EQ(result.Heard[(size_t)startScreenMiddle], -1);
    // The new file starts from its loop start at 2 x VolumePercent.
    EXPECT_EQ(result.Passes.back().KitVolume, 200);
    HeardRun silence = FindSilence(result, result.Passes[pausedAt - 1].CapturedFrames);
    ASSERT_GT(silence.Length, 0);
    int64_t startedAt = silence.CaptureStart + silence.Length;
    EXPECT_NEAR(HeardSourceAt(result, startedAt, KitVolumeFactor(200)), kSecondOffset + kLoopStartFrame, 2);
    // The loop start is unchanged since the last check, so the first pass restarts nothing.
    const int64_t later = 5 * TEST_FRAMES_PER_PASS;
    EXPECT_NEAR(HeardSourceAt(result, startedAt + later, KitVolumeFactor(200)),
                kSecondOffset + kLoopStartFrame + later, 2);
  }
}

// A new file keeps the volume, the overlay's count and the six loop values: here it is dropped at
// 90 while the overlay counts down, and with the loop file gone it starts from the old section.
TEST_F(PlayerTest, DropKeepsTheVolumeTheOverlayAndTheLoopValues) {
  const int64_t kSecondOffset = 100000;
  std::string second = WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, kSecondOffset);
  const int wheel = 15, dropped = 20, tapped = 25, closed = 35;
  ScheduleDropAndStart(sound);
  ScheduleWheelNotches(wheel, -10);
  ScenarioActions actions;
  actions.insert({wheel + 2, [] { RemoveLoopSectionFile(); }});
  ScheduleDroppedPath(dropped, second.c_str());
  ScheduleTap(tapped);
  ScheduleWindowClose(closed);
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  const int overlaidBefore = dropped - wheel + 1;
  std::string overlaidAfter(closed - tapped - 1, 'O');
  EXPECT_EQ(GetScreens(result).substr(wheel),
            std::string(overlaidBefore, 'O') + std::string(tapped - dropped, 'S') + overlaidAfter);
  EXPECT_EQ(result.Passes[dropped + 1].Bands[BAND_532],
            ReferenceBandHash(BAND_532, 866, 532, StartLineText(90)));
  HeardRun silence = FindSilence(result, result.Passes[dropped].CapturedFrames);
  ASSERT_GT(silence.Length, 0);
  EXPECT_NEAR(HeardSourceAt(result, silence.CaptureStart + silence.Length, KitVolumeFactor(180)),
              kSecondOffset + kLoopStartFrame, 2);
}

// With an input held, the paused screen's input test ends it before its drop test looks: the
// file waits for the drop test of the playing pass, after its empty picture.
TEST_F(PlayerTest, InputHeldOnThePausedScreenLeavesTheDropToThePlayingPass) {
  const int held = 20;
  ScheduleDropAndStart(sound);
  ScheduleKeyDown(held, TAP_KEY);
  ScheduleDroppedPath(held, sound.c_str());
  ScheduleKeyUp(held + 3, TAP_KEY);
  ScheduleWindowClose(held + 6);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  EXPECT_EQ(GetScreens(result).substr(held - 1), "LPESLLL");
}

TEST_F(PlayerTest, SeveralDroppedFilesAreTakenOnePerDropTest) {
  std::string second = WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, 100000);
  std::string third = WriteIndexCodedWave("third.wav", 7 * TEST_SOUND_RATE, 200000);
  const char* paths[] = {sound.c_str(), second.c_str(), third.c_str()};
  const int taps[] = {START_TAP_PASS, 12, 18};
  ScheduleDroppedPaths(DROP_PASS, paths, 3);
  for (int tap : taps) ScheduleTap(tap);
  ScheduleWindowClose(30);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  // Each file has its own start screen; one playing pass presents, then takes the next file.
  EXPECT_EQ(GetScreens(result).substr(0, 21), "WWSSSSSLSSSSSLSSSSSLL");
  EXPECT_EQ(result.Passes[taps[0] - 2].StoreFrames, kSoundFrames);
  EXPECT_EQ(result.Passes[taps[1] - 2].StoreFrames, 6 * TEST_SOUND_RATE);
  EXPECT_EQ(result.Passes[taps[2] - 2].StoreFrames, 7 * TEST_SOUND_RATE);
  EXPECT_EQ(result.Passes.back().StoreFrames, 7 * TEST_SOUND_RATE);
  for (const PassRecord& pass : result.Passes) EXPECT_LE(pass.LiveSounds, 1);
}

struct CloseCase {
  const char* name;
  bool drop;
  bool play;
  bool pause;
  int closePass;
  int closePump;
  std::string screens;
};

TEST_F(PlayerTest, ClosingTheWindowEndsWithZeroAndReleasesEverything) {
  const std::string pausedScreens = "WWSSSSS" + std::string(13, 'L') + "PPPPPE";
  // Pumps of pass 20, where the pause begins: the playing pass that presents pass 19 pumps at
  // its end (0, 1) and the pause begins with a third (2). Each paused pass pumps after its
  // input test (0) and at its end (1).
  const CloseCase cases[] = {
      {"drop prompt", false, false, false, 3, 0, "WWW"},
      {"first start screen", true, false, false, 5, 0, "WWSSS"},
      {"paused, after the input test", true, true, true, 25, 0, pausedScreens},
      {"paused, at the end of the pass", true, true, true, 25, 1, pausedScreens},
      {"as the pause begins", true, true, true, 20, 2, "WWSSSSS" + std::string(14, 'L')},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScript();
    ScenarioActions actions;
    if (c.drop) ScheduleDroppedPath(DROP_PASS, sound.c_str());
    if (c.play) ScheduleTap(START_TAP_PASS);
    if (c.pause) SchedulePause(&actions, 20);
    ScheduleWindowCloseAtPump(c.closePass, c.closePump);
    ScenarioResult result = RunScenario(actions);
    ExpectCleanEnd(result);
    EXPECT_EQ(GetScreens(result), c.screens);
    if (!c.drop) {
      EXPECT_EQ(result.Passes.back().Store, -1);
    }
    // Every way out of the paused screen resumes, the closed window's too: the last pass plays.
    EXPECT_EQ(!result.Heard.empty() && result.Heard.back() >= 0, c.pause);
  }
}

TEST_F(PlayerTest, FileThatCannotBeDecodedPlaysNothing) {
  WriteTextFile("noise.wav", std::string("RIFF\x10\x00\x00\x00WAVEjunk", 16) + std::string(3000, '\x5a'));
  const int paused = 20;
  ScheduleDropAndStart(directory.Path + "/noise.wav");
  ScenarioActions actions;
  SchedulePauseResumeAndClose(&actions, paused, 25, 35);
  ScenarioResult result = RunScenario(actions);
  ExpectCleanEnd(result);
  std::string screens = GetScreens(result);
  EXPECT_EQ(screens, "WWSSSSS" + std::string(13, 'E') + "PPPPPP" + std::string(9, 'E'));
  EXPECT_LT(result.Passes.back().Store, 0);
  EXPECT_LT(result.Passes.back().Sound, 0);
  for (int64_t heard : result.Heard) ASSERT_EQ(heard, -1);
  // With no sound both times are -1: the clock prints its milliseconds as -01.
  PlayClock none = {0, 0, -1, 0, 0, -1};
  EXPECT_EQ(result.Passes[paused + 2].Bands[BAND_532],
            ReferenceBandHash(BAND_532, 872, 533, ClockText(none)));
}

TEST_F(PlayerTest, InitialisationFailureReturnsMinusOneAndTheNextRunStartsAfresh) {
  FailNextMediaKitInit();
  EXPECT_EQ(RunTamsurel(), -1);
  EXPECT_EQ(GetScriptInitCount(), 0);
  EXPECT_EQ(GetScriptEndCount(), 0);
  ScheduleDropAndStart(sound);
  ScheduleWindowClose(12);
  ScenarioResult result = RunScenario();
  ExpectCleanEnd(result);
  EXPECT_EQ(GetScreens(result), "WWSSSSSLLLLL");
}

}  // namespace
