// The sound that plays the store's own frames (no copy) is heard exactly as the copy was: the
// captures of whole-player runs, every sample bit for bit, against hashes recorded from the
// program that still copied the frames into the sound (the frames before the first pause
// recorded again once the first start took the volume shown: each the old one scaled by that
// volume's factor, to the last bit, or to the float's last bits where resampled). A change to what the mixer
// makes for these runs (a frame, a ramp, a rounding) changes a hash.
#include <cstring>
#include <string>

#include "media/script/internal/script_audio.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"

namespace {

// FNV-1a over the bit patterns of both channels' samples.
uint64_t HashCapture(const ScenarioResult& result) {
  uint64_t hash = 14695981039346656037ull;
  for (const std::vector<float>* channel : {&result.Left, &result.Right}) {
    for (float sample : *channel) {
      uint32_t bits = 0;
      std::memcpy(&bits, &sample, sizeof bits);
      for (int b = 0; b < 4; ++b) {
        hash ^= (bits >> (8 * b)) & 0xFF;
        hash *= 1099511628211ull;
      }
    }
  }
  return hash;
}

struct CaptureCase {
  const char* Name;
  bool PauseAndResume;  // paused at pass 20, resumed at pass 40
  bool SecondDrop;      // another file dropped at pass 60 and played
  int DeviceRate;       // 0: the device follows the sound; else held there, the sound resampled
  int FileRate;
  size_t Frames;  // captured frames, both channels alike
  uint64_t Hash;
};

const CaptureCase kCases[] = {
    {"paused and resumed", true, false, 0, TEST_SOUND_RATE, 34445, 0x68491eae4d3d084cull},
    {"a second file dropped", true, true, 0, TEST_SOUND_RATE, 34445, 0x0e19aedad1ae377bull},
    {"resampled to the device", true, false, 48000, 44100, 240000, 0xc0a79407460eea98ull},
};

class CaptureUnchangedTest : public PlayerScenarioTest {};

TEST_F(CaptureUnchangedTest, CapturesAreAsTheCopiedSoundMadeThem) {
  for (const CaptureCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    ResetScript();
    SetScriptSoundDeviceRate(c.DeviceRate);
    WriteLoopSectionFile("0 1 0\n0 3 0\n");
    std::string sound = WriteIndexCodedWave("tone.wav", 5 * c.FileRate, 0, c.FileRate);
    std::string second = WriteIndexCodedWave("second.wav", 6 * c.FileRate, 100000, c.FileRate);
    ScheduleDroppedPath(2, sound.c_str());
    ScheduleTap(6);
    ScenarioActions actions;
    if (c.PauseAndResume) {
      SchedulePause(&actions, 20);
      ScheduleTap(40);
    }
    if (c.SecondDrop) ScheduleDroppedPath(60, second.c_str());
    ScheduleTap(70);
    ScheduleWindowClose(300);
    ScenarioResult result = RunScenario(actions);
    ASSERT_EQ(result.ExitCode, 0);
    ASSERT_EQ(result.Left.size(), result.Right.size());
    EXPECT_EQ(result.Left.size(), c.Frames);
    EXPECT_EQ(HashCapture(result), c.Hash) << std::hex << "capture hash 0x" << HashCapture(result);
  }
}

}  // namespace
