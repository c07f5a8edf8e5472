// Exports played by SDL_mixer itself: Debian's library loads each copy with Mix_LoadMUS and
// plays it with Mix_PlayMusic(music, -1) on SDL's disk audio driver; what it mixes is matched
// frame by frame against the file's own frames (noise, so that every frame can be told apart).
// A copy for SDL_mixer wraps from the loop file's end to its start, to the frame; any other
// wraps where show says SDL_mixer wraps it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/loop/played_section.h"
#include "spectrum/store/sample_store.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"

namespace {

// What the post-mix hook keeps of the mixed output: interleaved stereo 16-bit frames.
struct MixCapture {
  std::mutex Lock;
  std::vector<int16_t> Samples;
  size_t Wanted;
};

void CaptureMix(void* data, Uint8* stream, int bytes) {
  auto* capture = static_cast<MixCapture*>(data);
  std::lock_guard<std::mutex> hold(capture->Lock);
  const auto* samples = reinterpret_cast<const int16_t*>(stream);
  size_t count = static_cast<size_t>(bytes) / 2;
  size_t room = capture->Wanted - std::min(capture->Wanted, capture->Samples.size());
  capture->Samples.insert(capture->Samples.end(), samples, samples + std::min(count, room));
}

// Plays `path` looped through SDL_mixer at `rate` until `frames` frames are mixed; the mixed
// frames, fewer when SDL_mixer gives up or takes more than a minute.
std::vector<int16_t> PlayThroughSdlMixer(const std::string& path, int rate, int64_t frames) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "disk-audio.raw", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as it mixes, not in real time
  MixCapture capture;
  capture.Wanted = static_cast<size_t>(frames) * 2;
  EXPECT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  // A chunk of 2048 frames, SDL_mixer's usual; the rate of the file, so that nothing resamples.
  if (Mix_OpenAudio(rate, AUDIO_S16SYS, 2, 2048) != 0) {
    ADD_FAILURE() << Mix_GetError();
    SDL_Quit();
    return capture.Samples;
  }
  int openRate = 0, openChannels = 0;
  Uint16 openFormat = 0;
  Mix_QuerySpec(&openRate, &openFormat, &openChannels);
  EXPECT_EQ(openRate, rate);
  EXPECT_EQ(openFormat, AUDIO_S16SYS);
  EXPECT_EQ(openChannels, 2);
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  EXPECT_NE(music, nullptr) << Mix_GetError();
  if (music != nullptr) {
    Mix_SetPostMix(CaptureMix, &capture);
    EXPECT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    for (int waited = 0; waited < 60000; waited += 5) {
      {
        std::lock_guard<std::mutex> hold(capture.Lock);
        if (capture.Samples.size() >= capture.Wanted) break;
      }
      SDL_Delay(5);
    }
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_FreeMusic(music);
  }
  Mix_CloseAudio();
  SDL_Quit();
  std::lock_guard<std::mutex> hold(capture.Lock);
  return capture.Samples;
}

// How far one mixed frame lies from one frame of the file, the larger channel's difference.
int FrameDistance(const std::vector<int16_t>& a, int64_t i, const std::vector<int16_t>& b, int64_t j) {
  return std::max(std::abs(a[2 * i] - b[2 * j]), std::abs(a[2 * i + 1] - b[2 * j + 1]));
}

// Noise frames that are not the same frame differ by some 7000 on the louder channel; two
// decodings of the same Opus packets, one of them just after a seek, by up to some 1300 while
// the decoder settles. Runs of frames are compared, by their mean.
const int64_t kWindow = 32;
const int64_t kSameRun = kWindow * 3000;

// How far the mixed frames from `t` lie from the file's frames from `p`, over kWindow frames,
// stopping once past `limit`.
int64_t RunDistance(const std::vector<int16_t>& mixed, int64_t t, const std::vector<int16_t>& file, int64_t p,
                    int64_t limit) {
  int64_t sum = 0;
  for (int64_t k = 0; k < kWindow && sum <= limit; k++) sum += FrameDistance(mixed, t + k, file, p + k);
  return sum;
}

// The frame of `file` where the run of mixed frames from `t` on begins; -1 where none is close.
int64_t LocateMixedRun(const std::vector<int16_t>& file, const std::vector<int16_t>& mixed, int64_t t) {
  int64_t best = -1, bestSum = kSameRun;
  for (int64_t p = 0; p + kWindow <= static_cast<int64_t>(file.size()) / 2; p++) {
    int64_t sum = RunDistance(mixed, t, file, p, bestSum);
    if (sum < bestSum) {
      bestSum = sum;
      best = p;
    }
  }
  return best;
}

// A jump in what was heard: after the frame before `From`, the frame `To`.
struct HeardJump {
  int64_t From;
  int64_t To;
};

// Follows the mixed frames through the file from its first frame on, and gives every place
// where they leave it for another frame of it. Fails the test where they match no frame of it.
std::vector<HeardJump> FollowThroughFile(const std::vector<int16_t>& file,
                                         const std::vector<int16_t>& mixed) {
  std::vector<HeardJump> jumps;
  int64_t mixedFrames = static_cast<int64_t>(mixed.size()) / 2;
  int64_t fileFrames = static_cast<int64_t>(file.size()) / 2;
  // The device plays silence until the music starts.
  int64_t t = 0;
  while (t < mixedFrames && mixed[2 * t] == 0 && mixed[2 * t + 1] == 0) t++;
  int64_t p = t + kWindow <= mixedFrames ? LocateMixedRun(file, mixed, t) : -1;
  EXPECT_EQ(p, 0) << "the music does not start at the file's first frame";
  if (p != 0) return jumps;
  while (t + 2 * kWindow <= mixedFrames) {
    if (p + kWindow <= fileFrames && RunDistance(mixed, t, file, p, kSameRun) <= kSameRun) {
      t++;
      p++;
      continue;
    }
    // The run from t leaves the file somewhere before t + kWindow: the run after that is
    // located, and the jump put where the frames on either side match their runs best.
    int64_t after = LocateMixedRun(file, mixed, t + kWindow);
    if (after < kWindow) {
      ADD_FAILURE() << "mixed frame " << t + kWindow << " is no frame of the file";
      return jumps;
    }
    int64_t bestSplit = 0, bestSum = -1;
    for (int64_t split = 0; split <= kWindow; split++) {
      int64_t sum = 0;
      for (int64_t k = 0; k < kWindow; k++)
        sum += k < split ? FrameDistance(mixed, t + k, file, p + k)
                         : FrameDistance(mixed, t + k, file, after - kWindow + k);
      if (bestSum < 0 || sum < bestSum) {
        bestSum = sum;
        bestSplit = split;
      }
    }
    jumps.push_back({p + bestSplit, after - kWindow + bestSplit});
    t += kWindow;
    p = after;
  }
  return jumps;
}

// The file's frames as the player decodes them, interleaved 16-bit stereo.
std::vector<int16_t> DecodeFrames(const std::string& path, uint32_t* rate) {
  std::vector<int16_t> frames;
  SampleStoreHandle handle = LoadSampleStore(path.c_str());
  const SampleStore* store = GetSampleStore(handle);
  EXPECT_NE(store, nullptr) << path;
  if (store == nullptr) return frames;
  EXPECT_EQ(store->Channels, 2);
  EXPECT_EQ(store->BitsPerSample, 16);
  *rate = store->SampleRate;
  frames.resize(static_cast<size_t>(store->FrameCount) * 2);
  memcpy(frames.data(), store->Samples, frames.size() * 2);
  ReleaseSampleStore(handle);
  return frames;
}

struct SdlMixerCase {
  const char* Name;
  const char* Extension;
  const char* Encoder;  // the ffmpeg options that make the file from 3 s of noise
  int SourceRate;
  int64_t StartFrame;
  int64_t EndFrame;
};

// libopus at 48 kHz with 20 ms packets and ffmpeg's pre-skip of 312 frames: packets end at
// 960 k - 312. 84168 ends one; 84000 and 100464 do not.
const SdlMixerCase kSdlMixerCases[] = {
    {"vorbis", "ogg", "-c:a libvorbis", 44100, 11025, 77175},
    {"flac", "flac", "-c:a flac", 44100, 11025, 77175},
    {"wave", "wav", "", 44100, 30011, 99999},
    {"opus", "opus", "-c:a libopus -frame_duration 20", 48000, 84168 - 72000, 84168},
    {"opus", "opus", "-c:a libopus -frame_duration 20", 48000, 12000, 84000},
    {"opus", "opus", "-c:a libopus -frame_duration 20", 48000, 30011, 100464},
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const SdlMixerCase& c, std::ostream* os) {
  *os << c.Name << " " << c.StartFrame << " " << c.EndFrame;
}

class LoopSdlMixerTest : public LoopDirectoryTest, public ::testing::WithParamInterface<SdlMixerCase> {
 protected:
  // Makes the case's noise file, decodes its frames and writes the loop file for the case's loop.
  void SetUp() override {
    LoopDirectoryTest::SetUp();
    const SdlMixerCase& c = GetParam();
    Name = std::string("noise.") + c.Extension;
    std::vector<uint8_t> wave = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, static_cast<uint32_t>(c.SourceRate), 16,
                                              MakeNoisePcm16(3 * 44100, 5));
    ASSERT_TRUE(WriteFileBytes("source.wav", wave));
    if (std::string(c.Extension) == "wav") ASSERT_EQ(rename("source.wav", Name.c_str()), 0);
    else ASSERT_TRUE(RunFfmpeg(std::string("-i source.wav ") + c.Encoder + " " + Name));
    File = DecodeFrames(Name, &Rate);
    ASSERT_FALSE(File.empty());
    char section[160];
    FormatLoopSectionText(c.StartFrame, c.EndFrame, Rate, section, sizeof section);
    WriteLoopSectionFile(section);
  }

  // Plays `copy` through two wraps and a little of the pass after them, and checks that each
  // goes from `endFrame` back to `startFrame`.
  void ExpectSdlMixerWraps(const std::string& copy, int64_t startFrame, int64_t endFrame) {
    int64_t frames = endFrame + 2 * (endFrame - startFrame) + 4096;
    std::vector<int16_t> mixed = PlayThroughSdlMixer(copy, static_cast<int>(Rate), frames);
    ASSERT_EQ(static_cast<int64_t>(mixed.size()), 2 * frames);
    std::vector<HeardJump> jumps = FollowThroughFile(File, mixed);
    ASSERT_GE(jumps.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(jumps[i].From, endFrame);
      EXPECT_EQ(jumps[i].To, startFrame);
    }
  }

  std::string Name;
  std::vector<int16_t> File;
  uint32_t Rate = 0;
};

TEST_P(LoopSdlMixerTest, ExportForSdlWrapsWhereTheLoopFileSays) {
  const SdlMixerCase& c = GetParam();
  std::string copy = std::string("copy.") + c.Extension;
  ToolRun run = RunLoopToolBinary("export " + Name + " -o " + copy + " --for sdl");
  ASSERT_EQ(run.Status, 0) << run.Err;
  ExpectSdlMixerWraps(copy, c.StartFrame, c.EndFrame);
}

// The loop's own frames as tags, which SDL_mixer's Opus reader does not play as they stand:
// it wraps where show says it does.
TEST_P(LoopSdlMixerTest, SdlMixerWrapsWhereShowSaysItDoes) {
  const SdlMixerCase& c = GetParam();
  std::string copy = std::string("tagged.") + c.Extension;
  ToolRun run = RunLoopToolBinary("export " + Name + " -o " + copy);
  ASSERT_EQ(run.Status, 0) << run.Err;
  ToolRun shown = RunLoopToolBinary("show " + copy);
  size_t line = shown.Out.find("  SDL_mixer: frames ");
  ASSERT_NE(line, std::string::npos) << shown.Out;
  long long start = -1, end = -1;
  ASSERT_EQ(sscanf(shown.Out.c_str() + line, "  SDL_mixer: frames %lld to %lld", &start, &end), 2);
  EXPECT_EQ(start, c.StartFrame);
  ExpectSdlMixerWraps(copy, start, end);
}

INSTANTIATE_TEST_SUITE_P(Containers, LoopSdlMixerTest, ::testing::ValuesIn(kSdlMixerCases),
                         [](const ::testing::TestParamInfo<SdlMixerCase>& info) {
                           return std::string(info.param.Name) + "_" + std::to_string(info.param.EndFrame);
                         });

}  // namespace
