// The loop section heard to the frame: playback goes on at the loop start the moment it reaches
// the loop end, at the file's rate and resampled, at the end of the data, in slow passes, with the
// end moved while playing, with the loop file's frames pair and without one that does not hold,
// and for the sections whose every pass restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "media/media.h"
#include "media/script/internal/script_audio.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/support/wave_writer.h"

namespace {

// Pass records hold the capture as it stood when the present began, so what a pass does after
// its present is heard from the next record's capture frame on.
const int kPlayPass = FIRST_PLAYING_PASS;  // heard from here on; the check of this pass restarts once more
const int kClosePass = 120;

// From the capture frame of a pass record on, the section is [Start, End) in source frames;
// a restart puts playback at Start, otherwise it goes on and meets the new end.
struct SectionChange {
  int Pass;
  int64_t Start;
  int64_t End;
  bool Restart;
};

enum SeamPasses {
  PLAIN,
  SLOW,        // wheel notches keep the volume overlay on, each pass 41 ms longer
  RESTARTING,  // every pass ends in a restart
};

// The file rewritten at the present of Pass (0: never) with a new end.
struct SeamEdit {
  int Pass;
  const char* Text;
  int64_t EndFrame;
  bool Restarts;
};

struct SeamCase {
  const char* Name;
  int FileRate;
  int DeviceRate;  // 0: the device follows the file
  int64_t Frames;
  const char* Section;  // the loop-section file at the drop; null: there is none
  int64_t StartFrame;
  int64_t EndFrame;
  SeamPasses Passes;
  SeamEdit Edit;
};

// What an index-coded sound plays over the capture: silence until the first change, then each
// change's section from its pass on, going on at the start on reaching the end (the end of the
// data when the end is not after the start). Counts the loops back in `wraps`.
std::vector<int64_t> ModelHeard(const ScenarioResult& result, const std::vector<SectionChange>& changes,
                                int64_t dataFrames, int* wraps) {
  std::vector<int64_t> heard(result.Heard.size(), -1);
  size_t next = 0;
  int64_t start = 0, end = 0, position = -1;
  *wraps = 0;
  for (size_t i = 0; i < heard.size(); ++i) {
    for (; next < changes.size() &&
           result.Passes[static_cast<size_t>(changes[next].Pass)].CapturedFrames <= static_cast<int64_t>(i);
         ++next) {
      start = changes[next].Start;
      end = changes[next].End > start ? changes[next].End : dataFrames;
      if (changes[next].Restart) position = start;
    }
    if (position < 0) continue;
    heard[i] = position == 0 ? -1 : position;  // frame 0 codes as silence
    position += 1;
    if (position == end) {
      position = start;
      *wraps += 1;
    }
  }
  return heard;
}

// The first index where the two differ, or -1.
int64_t FirstDifference(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(std::min(a.size(), b.size()));
}

// The section [start, end) of an index-coded sound joined to itself `copies` times, played from
// its first frame on the scripted device as it stands, at the player's volume of 100: a plain
// resample with no loop in it.
std::vector<float> PlayJoinedSection(int rate, int64_t start, int64_t end, int copies, int64_t frameCount) {
  std::vector<uint8_t> data = MakeIndexCodedPcm16(end);
  std::vector<uint8_t> joined;
  for (int k = 0; k < copies; ++k) joined.insert(joined.end(), data.begin() + start * 4, data.end());
  std::vector<uint8_t> format =
      MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, static_cast<uint32_t>(rate), 4, 16, true);
  const int deviceRate = GetCapturedFrameRate();
  ResetScript();
  SetScriptSoundDeviceRate(deviceRate);
  EXPECT_EQ(InitMediaKit(), 0);
  SoundHandle plain =
      MakeSoundFromSamples(format.data(), joined.data(), static_cast<int64_t>(joined.size()), 3);
  SetSoundVolume(plain, 2 * 100);
  PlaySound(plain, MEDIA_PLAY_LOOPED);
  WaitMilliseconds(static_cast<int>(frameCount * 1000 / deviceRate) + 10);
  std::vector<float> frames;
  for (int64_t i = 0; i < frameCount; ++i) {
    frames.push_back(GetCapturedSample(i, 0));
    frames.push_back(GetCapturedSample(i, 1));
  }
  EndMediaKit();
  return frames;
}

// 1 s 3 ms to 1 s 401 ms: at 44.1 kHz both ends fall between frames, 44232.3 and 61784.1: the
// start is floored, the end is the first frame whose time reaches it.
const SeamCase kSeamCases[] = {
    {"44.1 kHz, mid-file end", 44100, 0, 3 * 44100, "0 1 3 0 1 401", 44232, 61785, PLAIN, {}},
    {"48 kHz, mid-file end", 48000, 0, 3 * 48000, "0 1 3 0 1 401", 48144, 67248, PLAIN, {}},
    {"44.1 kHz, end at the end of the data", 44100, 0, 61740, "0 1 3 0 9 0", 44232, 61740, PLAIN, {}},
    {"48 kHz, end at the end of the data", 48000, 0, 67200, "0 1 3 0 9 0", 48144, 67200, PLAIN, {}},
    {"44.1 kHz resampled to 48 kHz", 44100, 48000, 3 * 44100, "0 1 3 0 1 401", 44232, 61785, PLAIN, {}},
    {"48 kHz resampled to 44.1 kHz", 48000, 44100, 3 * 48000, "0 1 3 0 1 401", 48144, 67248, PLAIN, {}},
    {"48 kHz resampled, end at the data's end", 48000, 44100, 67200, "0 1 3 0 9 0", 48144, 67200, PLAIN, {}},
    {"slow passes under the volume overlay", 44100, 0, 3 * 44100, "0 1 3 0 1 401", 44232, 61785, SLOW, {}},
    // At pass 25 playback is 17 passes into the section, near 1.29 s.
    {"end moved ahead of the play position",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 700",
     44232,
     74970,
     PLAIN,
     {25, "0 1 3 0 1 450", 63945, false}},
    {"end moved behind the play position",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 700",
     44232,
     74970,
     PLAIN,
     {25, "0 1 3 0 1 200", 52920, true}},
    // A frames pair inside the six values' milliseconds gives frames no millisecond lands on.
    {"44.1 kHz, frames pair",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 402\nframes 44233 61800\n",
     44233,
     61800,
     PLAIN,
     {}},
    {"22.05 kHz, frames pair",
     22050,
     0,
     3 * 22050,
     "0 1 3\n0 1 402\nframes 22117 30901",
     22117,
     30901,
     PLAIN,
     {}},
    {"48 kHz, frames pair", 48000, 0, 3 * 48000, "0 1 3 0 1 402 frames 48145 67251", 48145, 67251, PLAIN, {}},
    {"48 kHz resampled, frames pair",
     48000,
     44100,
     3 * 48000,
     "0 1 3 0 1 402 frames 48145 67251",
     48145,
     67251,
     PLAIN,
     {}},
    {"frames pair at the end of the data",
     44100,
     0,
     61790,
     "0 1 3 0 1 402 frames 44233 61790",
     44233,
     61790,
     PLAIN,
     {}},
    // A hand edit of the six values leaves the pair stale; a pair cut short or running into text is
    // no pair; a pair past the data is none either: the six values play as they stand.
    {"stale frames pair",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 500\nframes 44233 61800\n",
     44232,
     66150,
     PLAIN,
     {}},
    {"frames pair with text",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 402\nframes 44233 61800x\n",
     44232,
     61829,
     PLAIN,
     {}},
    {"frames pair without its end",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 402\nframes 44233\n",
     44232,
     61829,
     PLAIN,
     {}},
    {"frames pair past the data",
     44100,
     0,
     61790,
     "0 1 3 0 1 402\nframes 44233 61791\n",
     44232,
     61790,
     PLAIN,
     {}},
    {"frames pair end moved within its millisecond",
     44100,
     0,
     3 * 44100,
     "0 1 3 0 1 402 frames 44233 61800",
     44233,
     61800,
     PLAIN,
     {25, "0 1 3 0 1 402 frames 44233 61790", 61790, false}},
    {"start at the end", 44100, 0, 3 * 44100, "0 1 3 0 1 3", 44232, 44232, RESTARTING, {}},
    {"start after the end", 48000, 0, 3 * 48000, "0 2 0 0 1 0", 96000, 48000, RESTARTING, {}},
    {"no loop-section file", 44100, 0, 3 * 44100, nullptr, 0, 0, RESTARTING, {}},
};

// The case's name as a test name: its letters and digits, each other run of characters one '_'.
std::string NameSeamCase(const ::testing::TestParamInfo<SeamCase>& info) {
  std::string name;
  for (const char* p = info.param.Name; *p != 0; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

void PrintTo(const SeamCase& c, std::ostream* out) { *out << c.Name; }

class LoopSeamTest : public PlayerScenarioTest, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(LoopSeamTest, SectionWrapsToTheFrame) {
  const SeamCase& c = GetParam();
  SetScriptSoundDeviceRate(c.DeviceRate);
  if (c.Section != nullptr) WriteLoopSectionFile(c.Section);
  std::string sound = WriteIndexCodedWave("seam.wav", c.Frames, 0, c.FileRate);
  ScheduleDropAndStart(sound);
  ScenarioActions actions;
  if (c.Passes == SLOW) {
    for (int pass = kPlayPass + 3; pass < kClosePass; pass += 20) ScheduleWheelNotches(pass, 1);
  }
  if (c.Edit.Pass != 0) actions.insert({c.Edit.Pass, [&c] { WriteLoopSectionFile(c.Edit.Text); }});
  ScheduleWindowClose(kClosePass);
  ScenarioResult result = RunScenario(actions);
  ASSERT_EQ(result.ExitCode, 0);
  const int lastPass = static_cast<int>(result.Passes.size()) - 1;
  ASSERT_GT(lastPass, kClosePass - 5);
  const int outputRate = c.DeviceRate != 0 ? c.DeviceRate : c.FileRate;
  ASSERT_EQ(GetCapturedFrameRate(), outputRate);

  std::vector<SectionChange> changes = {{kPlayPass, c.StartFrame, c.EndFrame, true},
                                        {kPlayPass + 1, c.StartFrame, c.EndFrame, true}};
  for (int pass = kPlayPass + 2; pass <= lastPass; ++pass) {
    if (c.Passes == RESTARTING) changes.push_back({pass, c.StartFrame, c.EndFrame, true});
    if (pass == c.Edit.Pass + 1) changes.push_back({pass, c.StartFrame, c.Edit.EndFrame, c.Edit.Restarts});
  }
  int wraps = 0;
  std::vector<int64_t> expected = ModelHeard(result, changes, c.Frames, &wraps);
  if (c.Passes == RESTARTING) {
    EXPECT_EQ(wraps, 0);
  } else {
    EXPECT_GE(wraps, 3);
  }

  if (c.DeviceRate == 0) {
    const std::vector<int64_t>& heard = result.Heard;
    if (c.Passes == SLOW) {
      int slowPasses = 0;
      for (int pass = kPlayPass + 1; pass <= lastPass; ++pass) {
        slowPasses += result.Passes[static_cast<size_t>(pass)].Ticks -
                          result.Passes[static_cast<size_t>(pass) - 1].Ticks >
                      1000;
      }
      EXPECT_GT(slowPasses, lastPass - kPlayPass - 10);
    }
    int64_t differs = FirstDifference(heard, expected);
    EXPECT_EQ(differs, -1) << "heard " << (differs >= 0 ? heard[static_cast<size_t>(differs)] : 0)
                           << ", expected " << (differs >= 0 ? expected[static_cast<size_t>(differs)] : 0);
    return;
  }

  // Resampled: from the restart on, the output is that of the section joined to itself, seams
  // and all; only the first frames differ, where the restart's history is the frames before
  // the loop start and the joined sound's is silence.
  const int64_t restartedAt = result.Passes[kPlayPass + 1].CapturedFrames;
  const int64_t frames = static_cast<int64_t>(result.Left.size()) - restartedAt;
  const int64_t playedSource = frames * c.FileRate / outputRate;
  const int copies = static_cast<int>(playedSource / (c.EndFrame - c.StartFrame)) + 2;
  std::vector<float> plain = PlayJoinedSection(c.FileRate, c.StartFrame, c.EndFrame, copies, frames);
  const int64_t settled = 64;
  int64_t mismatches = 0, firstMismatch = -1;
  for (int64_t j = settled; j < frames; ++j) {
    bool same = result.Left[static_cast<size_t>(restartedAt + j)] == plain[static_cast<size_t>(2 * j)] &&
                result.Right[static_cast<size_t>(restartedAt + j)] == plain[static_cast<size_t>(2 * j + 1)];
    if (!same && firstMismatch < 0) firstMismatch = j;
    mismatches += !same;
  }
  EXPECT_EQ(mismatches, 0) << "first at " << firstMismatch << " of " << frames;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopSeamTest, ::testing::ValuesIn(kSeamCases), NameSeamCase);

}  // namespace
