// The whole-program harness of the player's scenario tests.
#include "tests/app/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "app/tamsurel.h"
#include "media/core/internal/input_state.h"
#include "media/core/testing/testing.h"
#include "media/media.h"
#include "media/script/internal/script_audio.h"
#include "media/script/internal/script_clock.h"
#include "media/script/script.h"
#include "tests/support/sound_inspect.h"
#include "tests/support/wave_writer.h"

const char* const kDropPromptText = ".wav をドロップ";
const char* const kRestartHintText = "最初からスタート\u3000shift";

namespace {

// The ranges are half-open. Each band is 28 rows high with 4 rows to the next, so a text drawn at
// y 468, 500 or 532 begins 4 rows inside its own band and cannot be mistaken for another's.
const int kBandLeft = 840;
const int kBandRight = 1240;
const int kBandTop[TEXT_BAND_COUNT] = {464, 496, 528};
const int kBandBottom[TEXT_BAND_COUNT] = {492, 524, 556};
const int kBarsTop = 600;

// Folds the pixels in row by row, xor then multiply, so position counts as well as colour. The
// product wraps, which is defined for unsigned values. A hash means something only when compared
// with another from this function for the same band.
uint64_t HashBand(const uint32_t* pixels, TextBand band) {
  uint64_t hash = 1469598103934665603ull;
  for (int y = kBandTop[band]; y < kBandBottom[band]; ++y) {
    for (int x = kBandLeft; x < kBandRight; ++x) {
      hash ^= GetPicturePixel(pixels, x, y);
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

// Borrowed pointers into one RunScenario call, valid only while its present hook is installed.
struct RunState {
  ScenarioResult* Result;
  const ScenarioActions* Actions;
};

// Pushes one record per call, because tests index Passes by pass number. The actions run last, so
// what they change shows in the next record at the earliest.
void RecordPresent(int pass, const uint32_t* pixels, void* user) {
  RunState* state = static_cast<RunState*>(user);
  PassRecord record = {};
  record.Pass = pass;
  record.Ticks = GetScriptTicks();
  record.Wall = std::chrono::steady_clock::now();
  record.CapturedFrames = GetCapturedFrameCount();
  for (int band = 0; band < TEXT_BAND_COUNT; ++band)
    record.Bands[band] = HashBand(pixels, static_cast<TextBand>(band));
  record.BarPixels = CountLitPixels(pixels, 0, kBarsTop, MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT, 0);
  // The rows between the lowest text band and the bars, 556 to 599, within the text columns.
  record.ProgressBarPixels =
      CountLitPixels(pixels, kBandLeft, kBandBottom[BAND_532], kBandRight, kBarsTop, 0);
  record.Store = CurrentStore;
  record.Sound = CurrentSound;
  record.Volume = VolumePercent;
  record.OverlayCounter = VolumeOverlayCounter;
  record.Clock = CurrentPlayClock;
  record.KitVolume = GetSoundKitVolume(CurrentSound);
  record.LiveSounds = CountLiveSounds();
  const SampleStore* store = GetSampleStore(CurrentStore);
  record.StoreFrames = store != nullptr ? store->FrameCount : -1;
  state->Result->Passes.push_back(record);
  auto actions = state->Actions->equal_range(pass);
  for (auto action = actions.first; action != actions.second; ++action) action->second();
}

}  // namespace

std::string WriteIndexCodedWave(const std::string& name, int64_t frameCount, int64_t codeOffset, int rate) {
  // Codes are made from 0 and the first codeOffset frames cut off, at 4 bytes a frame (two 16-bit
  // channels): with an offset of 100, 400 bytes go and frame 0 carries code 100.
  std::vector<uint8_t> pcm = MakeIndexCodedPcm16(frameCount + codeOffset);
  pcm.erase(pcm.begin(), pcm.begin() + codeOffset * 4);
  EXPECT_TRUE(WriteFileBytes(name, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, (uint32_t)rate, 16, pcm)));
  // The file has to exist before realpath can resolve it. The result is malloc'ed, hence the free
  // below; on failure the name is used as given.
  char* absolute = realpath(name.c_str(), nullptr);
  std::string path = absolute != nullptr ? absolute : name;
  free(absolute);
  return path;
}

void ScheduleTap(int pass) {
  ScheduleKeyDown(pass, TAP_KEY);
  ScheduleKeyUp(pass + 1, TAP_KEY);
}

void ScheduleDropAndStart(const std::string& path) {
  ScheduleDroppedPath(DROP_PASS, path.c_str());
  ScheduleTap(START_TAP_PASS);
}

void SchedulePause(ScenarioActions* actions, int pass) {
  ScheduleKeyDown(pass, TAP_KEY);
  // The release lives in `actions`, not in the script, so the same map must be handed to
  // RunScenario or the key stays down.
  actions->insert({pass, [] { SetKeyState(TAP_KEY, 0); }});
}

ScenarioResult RunScenario(const ScenarioActions& actions, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"tamsurel"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // argv ends in a null pointer that argc leaves out: one argument makes three entries and an argc
  // of 2. The pointers borrow from `arguments`, which outlives the run.
  argv.push_back(nullptr);
  ScenarioResult result = {};
  RunState state = {&result, &actions};
  SetScriptPresentHook(RecordPresent, &state);
  // Only ever lowers the limit, so a test that has set a smaller one keeps it.
  if (GetScriptPassLimit() > 3000) SetScriptPassLimit(3000);
  int64_t volumeCallsBefore = GetMediaCoreCounters().SoundVolumeCalls;
  result.ExitCode = RunTamsurel(static_cast<int>(argv.size()) - 1, argv.data());
  // The hook must go before `state` leaves scope: ReferenceBandHash presents pictures too, and
  // would call RecordPresent with dangling pointers.
  SetScriptPresentHook(nullptr, nullptr);
  // Results are copied out here because later helpers such as GetScreens may call ResetScript.
  result.HitPassLimit = DidScriptHitPassLimit();
  result.EndCount = GetScriptEndCount();
  result.SoundsLeftAtClose = GetSoundsLeftAtClose();
  result.LiveSoundsAfter = CountLiveSounds();
  result.StoreLiveAfter = GetSampleStore(CurrentStore) != nullptr;
  result.VolumeCalls = GetMediaCoreCounters().SoundVolumeCalls - volumeCallsBefore;
  int64_t frames = GetCapturedFrameCount();
  result.Heard.resize(static_cast<size_t>(frames));
  result.Left.resize(static_cast<size_t>(frames));
  result.Right.resize(static_cast<size_t>(frames));
  for (int64_t i = 0; i < frames; ++i) {
    result.Left[static_cast<size_t>(i)] = GetCapturedSample(i, 0);
    result.Right[static_cast<size_t>(i)] = GetCapturedSample(i, 1);
  }
  // Kit volume 200 gives trunc(-527.55) = -527 and a factor of about 0.545. For a run at another
  // volume Heard does not hold true indices; decode with HeardSourceAt and that volume's factor.
  const double factor = KitVolumeFactor(2 * 100);
  for (int64_t i = 0; i < frames; ++i)
    result.Heard[static_cast<size_t>(i)] = HeardSourceAt(result, i, factor);
  return result;
}

// A run breaks wherever the source index fails to rise by exactly one, as at a loop wrap: {-1, -1,
// 5, 6, 9} gives {0, 2, -1}, {2, 2, 5} and {4, 1, 9}.
std::vector<HeardRun> GetHeardRuns(const std::vector<int64_t>& heard) {
  std::vector<HeardRun> runs;
  for (size_t i = 0; i < heard.size(); ++i) {
    bool continues = !runs.empty() && i > 0 &&
                     (heard[i] < 0 ? heard[i - 1] < 0 : heard[i - 1] >= 0 && heard[i] == heard[i - 1] + 1);
    if (continues) {
      runs.back().Length++;
    } else {
      runs.push_back(HeardRun{static_cast<int64_t>(i), 1, heard[i] < 0 ? -1 : heard[i]});
    }
  }
  return runs;
}

std::vector<HeardRun> GetSoundingRuns(const std::vector<int64_t>& heard) {
  std::vector<HeardRun> sounding;
  for (const HeardRun& run : GetHeardRuns(heard))
    if (run.FirstSource >= 0) sounding.push_back(run);
  return sounding;
}

// A miss resets the script before and after rendering, which also drops a schedule already made
// for the next run; a hit touches nothing. Call it before scheduling or after the run.
uint64_t ReferenceBandHash(TextBand band, int x, int y, const std::string& text) {
  static std::map<std::tuple<int, int, int, std::string>, uint64_t> cache;
  auto key = std::make_tuple(static_cast<int>(band), x, y, text);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  ResetScript();
  EXPECT_EQ(InitMediaKit(), 0);
  SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER);
  ClearDrawTarget();
  // Passed through "%s" so that a percent sign in the text is not read as a format.
  if (!text.empty()) DrawFormattedText(x, y, GetColorValue(255, 255, 255), "%s", text.c_str());
  PresentBackBuffer();
  uint64_t hash = HashBand(GetLastPresentedPicture(), band);
  EndMediaKit();
  ResetScript();
  cache[key] = hash;
  return hash;
}

uint64_t EmptyBandHash(TextBand band) { return ReferenceBandHash(band, 0, 0, ""); }

// The volume is padded to three digits, 70 as 070. The full-width percent sign is no format
// character and needs no escape.
std::string StartLineText(int volume) {
  char text[64];
  snprintf(text, sizeof text, "スタート 音量\u3000%03d\u3000\uFF05", volume);
  return text;
}

std::string OverlayText(int volume) {
  char text[64];
  snprintf(text, sizeof text, "\u3000\u3000\u3000\u3000音量\u3000%03d\u3000\uFF05", volume);
  return text;
}

std::string ClockText(const PlayClock& c) {
  char text[96];
  snprintf(text, sizeof text, "%02d:%02d:%03d\uFF0F%02d:%02d:%03d", c.CurrentMinutes, c.CurrentSeconds,
           c.CurrentMilliseconds, c.TotalMinutes, c.TotalSeconds, c.TotalMilliseconds);
  return text;
}

// Half a pass is 50 frames; shorter zero stretches are skipped. If `from` lies inside a silence,
// the result starts at `from`, not where the silence began. Check Length, since CaptureStart is 0
// when nothing is found.
HeardRun FindSilence(const ScenarioResult& result, int64_t from) {
  const int64_t minimum = TEST_FRAMES_PER_PASS / 2;
  int64_t frames = static_cast<int64_t>(result.Left.size());
  for (int64_t i = from < 0 ? 0 : from; i < frames;) {
    int64_t end = i;
    while (end < frames && result.Left[static_cast<size_t>(end)] == 0.0f &&
           result.Right[static_cast<size_t>(end)] == 0.0f)
      ++end;
    if (end - i >= minimum) return HeardRun{i, end - i, -1};
    i = end + 1;
  }
  return HeardRun{0, 0, -1};
}

int64_t HeardSourceAt(const ScenarioResult& result, int64_t frame, double factor) {
  if (frame < 0 || frame >= static_cast<int64_t>(result.Left.size())) return -1;
  double left = result.Left[static_cast<size_t>(frame)] * 32768.0 / factor;
  double right = result.Right[static_cast<size_t>(frame)] * 32768.0 / factor;
  // Less than half a code step on both channels counts as silence, so a frame coded 0 also reads
  // as -1.
  if (std::fabs(left) < 0.5 && std::fabs(right) < 0.5) return -1;
  // Left holds the low 15 bits and right the rest: left 10 and right 2 decode to 65546.
  return static_cast<int64_t>(std::llround(left)) + (static_cast<int64_t>(std::llround(right)) << 15);
}

double KitVolumeFactor(int kitVolume) {
  // Volume 255 gives a factor of 1. Volumes 1 and 2 fall below the floor of -10000 and, like 0,
  // end at 0.00001 rather than true zero.
  double hundredths = kitVolume <= 0 ? -10000.0 : std::trunc(5000.0 * std::log10(kitVolume / 255.0));
  if (hundredths < -10000.0) hundredths = -10000.0;
  return std::pow(10.0, hundredths / 2000.0);
}

std::string GetScreens(const ScenarioResult& result) {
  const uint64_t empty468 = EmptyBandHash(BAND_468);
  const uint64_t empty500 = EmptyBandHash(BAND_500);
  const uint64_t empty532 = EmptyBandHash(BAND_532);
  const uint64_t dropPrompt = ReferenceBandHash(BAND_532, 896, 533, kDropPromptText);
  const uint64_t hint = ReferenceBandHash(BAND_468, 862, 468, kRestartHintText);
  std::string screens;
  // The hint alone decides P, as the clock below it varies; every other letter needs the hint band
  // empty. Texts with a volume are compared at the volume recorded with that picture, so a line
  // showing a different number gives '?'.
  for (const PassRecord& p : result.Passes) {
    const uint64_t* b = p.Bands;
    bool noHint = b[BAND_468] == empty468;
    char screen = '?';
    if (b[BAND_468] == hint) {
      screen = 'P';
    } else if (noHint && b[BAND_500] == empty500 && b[BAND_532] == dropPrompt) {
      screen = 'W';
    } else if (noHint && b[BAND_500] == empty500 &&
               b[BAND_532] == ReferenceBandHash(BAND_532, 866, 532, StartLineText(p.Volume))) {
      screen = 'S';
    } else if (noHint && b[BAND_532] == empty532 && b[BAND_500] == empty500) {
      screen = p.BarPixels > 0 ? 'L' : 'E';
    } else if (noHint && b[BAND_532] == empty532 &&
               b[BAND_500] == ReferenceBandHash(BAND_500, 866, 500, OverlayText(p.Volume))) {
      screen = 'O';
    }
    screens += screen;
  }
  return screens;
}

// Derived fixtures call this first, so that the files they write land in the temporary directory.
void PlayerScenarioTest::SetUp() {
  EnterTemporaryWorkingDirectory(&directory);
  ResetScript();
}

void PlayerScenarioTest::TearDown() {
  ResetScript();
  LeaveTemporaryWorkingDirectory(&directory);
}
