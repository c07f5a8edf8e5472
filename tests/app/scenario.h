// Whole-program runs of the player on the scripted backend: index-coded test sounds, a record
// of every presented picture (by text region) and of the program's state at each present, the
// captured audio decoded back into source frames, and reference renders of the screen texts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/internal/globals.h"
#include "tests/app/working_directory.h"

enum {
  TEST_SOUND_RATE = 6000,  // 100 frames per pass of 1/60 s, 6 frames per millisecond
  TEST_FRAMES_PER_PASS = TEST_SOUND_RATE / 60,
};

// Text bands of the screens: the hint at y 468, the volume lines at 500, and at 532/533 the
// start line, the drop prompt and the clock (x from 840 to 1240).
enum TextBand { BAND_468, BAND_500, BAND_532, TEXT_BAND_COUNT };

struct PassRecord {
  int Pass;
  int64_t Ticks;                               // virtual time of the present
  std::chrono::steady_clock::time_point Wall;  // real time of the present
  int64_t CapturedFrames;                      // audio captured by then
  uint64_t Bands[TEXT_BAND_COUNT];
  int BarPixels;          // lit pixels below the texts
  int ProgressBarPixels;  // lit pixels in the rows of the load's progress bar
  SampleStoreHandle Store;
  SoundHandle Sound;
  int32_t Volume;
  int32_t OverlayCounter;
  PlayClock Clock;
  int KitVolume;
  int LiveSounds;
  int64_t StoreFrames;  // frames of the current store, -1 when it names none
};

struct ScenarioResult {
  int ExitCode;
  int HitPassLimit;
  int EndCount;
  int SoundsLeftAtClose;
  int LiveSoundsAfter;
  int StoreLiveAfter;  // whether the last store still exists after the run
  int64_t VolumeCalls;
  std::vector<PassRecord> Passes;
  // Source frame per captured frame, -1 for silence, as the player's volume of 100 scales it
  // (exact on a mix at the file's rate: a float sample keeps the index to far below a unit).
  std::vector<int64_t> Heard;
  std::vector<float> Left;  // captured samples as the mixer made them
  std::vector<float> Right;
};

// A run of consecutive source frames as heard, or a stretch of silence (FirstSource -1).
struct HeardRun {
  int64_t CaptureStart;
  int64_t Length;
  int64_t FirstSource;
};

// Writes an index-coded stereo 16-bit WAVE at `rate` whose frame k codes k + offset.
std::string WriteIndexCodedWave(const std::string& name, int64_t frameCount, int64_t codeOffset = 0,
                                int rate = TEST_SOUND_RATE);

// Things a test does at the present of a given pass, after it has been recorded.
typedef std::multimap<int, std::function<void()>> ScenarioActions;

enum { TAP_KEY = 57 };  // the space bar

// A tap seen by the input test that follows the present of `pass` and let go by the next pump.
void ScheduleTap(int pass);

// The usual start: `path` dropped at DROP_PASS and started by a tap at START_TAP_PASS, so the
// first playing picture is that of FIRST_PLAYING_PASS.
enum { DROP_PASS = 2, START_TAP_PASS = 6, FIRST_PLAYING_PASS = 7 };
void ScheduleDropAndStart(const std::string& path);
// Input that pauses at `pass` and is let go while that pass's paused picture is presented, so
// the paused screen stays; a key let go at a pump could never leave it showing.
void SchedulePause(ScenarioActions* actions, int pass);

// Runs the program once over the schedule that the test has made after ResetScript, with
// `arguments` on its command line after the program's name.
ScenarioResult RunScenario(const ScenarioActions& actions = ScenarioActions(),
                           const std::vector<std::string>& arguments = {});

std::vector<HeardRun> GetHeardRuns(const std::vector<int64_t>& heard);
// The heard runs that are not silence.
std::vector<HeardRun> GetSoundingRuns(const std::vector<int64_t>& heard);

// The first stretch of at least half a pass of silent captured frames at or after `from`
// (Length 0 when there is none), judged by the samples themselves at any volume.
HeardRun FindSilence(const ScenarioResult& result, int64_t from);

// The source frame of a captured frame played at the amplitude `factor` (the index coding
// survives scaling to within a frame or two); -1 for silence.
int64_t HeardSourceAt(const ScenarioResult& result, int64_t frame, double factor);
// The amplitude factor of a kit volume.
double KitVolumeFactor(int kitVolume);

// One letter per presented picture: W drop prompt, S start line, P paused (restart hint),
// L playing (bars, no text), O playing with the volume overlay, E empty, ? anything else.
std::string GetScreens(const ScenarioResult& result);

// Region hash of `text` (UTF-8) drawn alone at (x, y) through the kit; empty text gives the
// hash of an empty band. Never call while a scenario runs.
uint64_t ReferenceBandHash(TextBand band, int x, int y, const std::string& text);
uint64_t EmptyBandHash(TextBand band);

// The screen texts, written out here independently of the program.
std::string StartLineText(int volume);          // at (866, 532) and (866, 500)
std::string OverlayText(int volume);            // at (866, 500)
std::string ClockText(const PlayClock& clock);  // at (872, 533)
extern const char* const kDropPromptText;
extern const char* const kRestartHintText;

// Each scenario in its own temporary working directory, with a fresh script and state.
class PlayerScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TemporaryWorkingDirectory directory;
};
