// The SDL backend's audio output, run headless: a sound loops on SDL's dummy device, its
// frames reach SDL's disk device bit for bit, the device closes while nothing plays and
// reopens without losing a frame, and without a device the silent output keeps real time and
// one line says so.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "media/core/internal/kit_settings.h"
#include "media/sdl/internal/sdl_backend.h"
#include "media/sdl/testing/testing.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/disk_audio_pipe.h"
#include "tests/support/sound_inspect.h"

using Clock = std::chrono::steady_clock;

// Each test picks its audio driver and leaves the variables as the test environment set them,
// and the device setting as a fresh program has it.
class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    SavedDriver = driver != nullptr ? driver : "";
  }
  void TearDown() override {
    CloseSoundService();
    if (SavedDriver.empty()) {
      unsetenv("SDL_AUDIODRIVER");
    } else {
      setenv("SDL_AUDIODRIVER", SavedDriver.c_str(), 1);
    }
    SetUseSoundDevice(1);
  }
  std::string SavedDriver;
};

// Polls the play position until `done` accepts it or two seconds pass; returns every reading.
template <typename Done>
static std::vector<int64_t> WatchPosition(SoundHandle sound, Done done) {
  std::vector<int64_t> seen;
  const auto limit = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < limit) {
    seen.push_back(GetSoundPlayPositionFrames(sound));
    if (done(seen)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return seen;
}

TEST_F(SdlAudioTest, SoundLoopsOnTheDummyDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(OpenSoundService(), 0);
  SoundHandle sound = MakePcmSound(2, 8000, 16, MakeIndexCodedPcm16(800));
  SetSoundLoopStartMs(sound, 50);
  ASSERT_EQ(PlaySound(sound, MEDIA_PLAY_LOOPED), 0);
  EXPECT_EQ(GetMixerOutputRate(), 8000) << "the device runs at the sound's rate";
  std::vector<int64_t> seen = WatchPosition(sound, [](const std::vector<int64_t>& s) {
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i] < s[i - 1] && s.back() > s[i] + 100) return true;  // wrapped, then went on
    }
    return false;
  });
  size_t wrap = 1;
  while (wrap < seen.size() && seen[wrap] >= seen[wrap - 1]) ++wrap;
  ASSERT_LT(wrap, seen.size()) << "the position never wrapped within two seconds";
  for (size_t i = wrap; i < seen.size(); ++i) {
    EXPECT_GE(seen[i], 400) << "after the wrap playback stays in the loop";
    EXPECT_LT(seen[i], 800);
  }
}

TEST_F(SdlAudioTest, SoundsComeAndGoWhileTheDeviceMixes) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(OpenSoundService(), 0);
  const auto limit = Clock::now() + std::chrono::milliseconds(400);
  int made = 0;
  while (Clock::now() < limit) {
    SoundHandle sound = MakePcmSound(made % 2 + 1, 44100, 16, MakeIndexCodedPcm16(300));
    ASSERT_GE(sound, 0);
    PlaySound(sound, MEDIA_PLAY_LOOPED);
    SetSoundVolume(sound, made % 256);
    std::this_thread::sleep_for(std::chrono::microseconds(made % 7 * 300));
    EXPECT_GE(GetSoundPlayPositionFrames(sound), 0);
    ASSERT_EQ(ReleaseSound(sound), 0);
    ++made;
  }
  EXPECT_GT(made, 50);
  EXPECT_EQ(CountLiveSounds(), 0);
}

TEST_F(SdlAudioTest, DiskDeviceReceivesTheSoundsFramesExactly) {
  char path[] = "/tmp/tamsurel_disk_audio_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  ASSERT_EQ(OpenSoundService(), 0);
  SoundHandle sound = MakePcmSound(2, 8000, 16, MakeIndexCodedPcm16(2000));
  SetSoundLoopStartMs(sound, 100);
  SetSoundCurrentTimeMs(sound, 200);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  int64_t lastSeen = 0;
  WatchPosition(sound, [&lastSeen](const std::vector<int64_t>& s) {
    bool wrapped = s.size() > 1 && s.back() < lastSeen;
    lastSeen = s.back();
    return wrapped;
  });
  StopSound(sound, MEDIA_STOP_AT_ONCE);
  CloseSoundService();

  std::ifstream in(path, std::ios::binary);
  std::vector<int64_t> heard;
  int16_t frame[2];
  while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
    if (frame[0] != 0 || frame[1] != 0) heard.push_back(DecodeIndexCodedFrame(frame[0], frame[1]));
  }
  close(fd);
  std::remove(path);
  ASSERT_GT(heard.size(), 400u + 100u);
  EXPECT_EQ(heard[0], 1600) << "playback starts at the seek";
  for (size_t i = 1; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], heard[i - 1] == 1999 ? 800 : heard[i - 1] + 1) << "frame " << i;
  }
}

// Waits up to two seconds for `done`; returns whether it came true.
template <typename Done>
static bool WaitFor(Done done) {
  const auto limit = Clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The device runs only while a sound plays: nothing is written before the first sound, it
// closes soon after the last one stops, a quick resume or another sound of the same rate
// keeps it, and across the close and the reopening not one frame is lost or repeated.
TEST_F(SdlAudioTest, DeviceClosesWhileNothingPlaysAndReopensWithoutLosingAFrame) {
  DiskAudioPipe capture;
  ASSERT_EQ(StartDiskAudioPipe(&capture), 0);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.Path.c_str(), 1);
  ASSERT_EQ(OpenSoundService(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(capture.Sessions, 0) << "the device opened before any sound played";
  EXPECT_EQ(IsSoundOutputRunning(), 0);

  SoundHandle sound = MakePcmSound(2, 8000, 16, MakeIndexCodedPcm16(20000));
  SoundHandle sameRate = MakePcmSound(2, 8000, 16, MakeIndexCodedPcm16(20000));
  auto reached = [sound](int64_t frame) {
    return [sound, frame] { return GetSoundPlayPositionFrames(sound) >= frame; };
  };
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  ASSERT_TRUE(WaitFor(reached(800)));
  StopSound(sound, MEDIA_STOP_AT_ONCE);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  ASSERT_TRUE(WaitFor(reached(1600)));
  StopSound(sound, MEDIA_STOP_AT_ONCE);
  PlaySound(sameRate, MEDIA_PLAY_LOOPED);
  StopSound(sameRate, MEDIA_STOP_AT_ONCE);

  auto stopped = Clock::now();
  ASSERT_TRUE(WaitFor([&capture] { return capture.Open == 0 && IsSoundOutputRunning() == 0; }));
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(1)) << "the idle device closed late";
  EXPECT_EQ(capture.Sessions, 1) << "a quick resume or a sound of the same rate reopened the device";
  size_t closedAt = GetDiskAudioSamples(&capture).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(GetDiskAudioSamples(&capture).size(), closedAt) << "a closed device writes nothing";

  int64_t resumedFrom = GetSoundPlayPositionFrames(sound);
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  EXPECT_TRUE(WaitFor([&capture] { return capture.Sessions == 2; }));
  ASSERT_TRUE(WaitFor(reached(resumedFrom + 800)));
  StopSound(sound, MEDIA_STOP_AT_ONCE);
  int64_t last = GetSoundPlayPositionFrames(sound);
  CloseSoundService();
  StopDiskAudioPipe(&capture);

  std::vector<int16_t> samples = GetDiskAudioSamples(&capture);
  std::vector<int64_t> heard;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    if (samples[i] != 0 || samples[i + 1] != 0)
      heard.push_back(DecodeIndexCodedFrame(samples[i], samples[i + 1]));
  }
  // Frame 0 codes as silence; every later frame played must be heard once, in order.
  ASSERT_EQ((int64_t)heard.size(), last - 1);
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], (int64_t)i + 1) << "frame " << i;
}

// Plays a ten-second sound of `rate` frames per second for 300 ms of real time and checks
// that its position moved by what that time covers, in the sound's own frames.
static void ExpectPlaybackKeepsRealTime(int rate) {
  SoundHandle sound = MakePcmSound(2, rate, 16, MakeIndexCodedPcm16(rate * 10));
  auto start = Clock::now();
  PlaySound(sound, MEDIA_PLAY_LOOPED);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int64_t position = GetSoundPlayPositionFrames(sound);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LE(position, (elapsed + 40) * rate / 1000) << "ran ahead of real time";
  // Slow sanitizer builds on a busy machine may lag; a wrong rate is still far outside this.
  EXPECT_GE(position, (elapsed * 7 / 10 - 40) * rate / 1000) << "fell behind real time";
  // The output thread may move the sound between two reads: compare them once it rests.
  StopSound(sound, MEDIA_STOP_AT_ONCE);
  int64_t rested = GetSoundPlayPositionFrames(sound);
  EXPECT_GE(rested, position);
  EXPECT_EQ(GetSoundCurrentTimeMs(sound), rested * 1000 / rate);
}

TEST_F(SdlAudioTest, WithoutADeviceTheSilentOutputKeepsRealTime) {
  struct Case {
    const char* Driver;
    int UseDevice;
  };
  for (Case c : {Case{"no-such-driver", 1}, Case{"dummy", 0}}) {
    SCOPED_TRACE(c.Driver);
    setenv("SDL_AUDIODRIVER", c.Driver, 1);
    SetUseSoundDevice(c.UseDevice);
    ASSERT_EQ(OpenSoundService(), 0);
    ExpectPlaybackKeepsRealTime(8000);
    CloseSoundService();
  }
}

// With no device a wanted one is named once, with SDL's reason, however often the output opens
// again; ALSA's own lines of a failed device lookup stay off the terminal; a device that was
// not wanted, or that opens, is worth no line.
TEST_F(SdlAudioTest, NoDeviceIsSaidOnceInTheProgramsOwnLine) {
  const std::string emptyConfig = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                  "/tamsurel_alsa_empty_" + std::to_string(getpid()) + ".conf";
  std::FILE* config = std::fopen(emptyConfig.c_str(), "w");
  ASSERT_NE(config, nullptr);
  std::fclose(config);
  struct Case {
    const char* Driver;
    int UseDevice;
    const char* Line;  // the start of the one line, or empty for none
  };
  const Case cases[] = {
      {"no-such-driver", 1,
       "Tamsurel: no sound device could be opened (Audio target 'no-such-driver' not available)"},
      {"alsa", 1, "Tamsurel: no sound device could be opened (ALSA: "},
      {"dummy", 0, ""},
      {"dummy", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Driver) + (c.UseDevice ? "" : ", no device wanted"));
    setenv("SDL_AUDIODRIVER", c.Driver, 1);
    // An ALSA with no configuration knows no device, whatever the machine has.
    setenv("ALSA_CONFIG_PATH", emptyConfig.c_str(), 1);
    SetUseSoundDevice(c.UseDevice);
    CapturedOutput err;
    StartCapturingOutput(&err, 2);
    ASSERT_EQ(OpenSoundService(), 0);
    SoundHandle sound = MakePcmSound(2, 8000, 16, MakeIndexCodedPcm16(8000));
    for (int start = 0; start < 2; ++start) {
      PlaySound(sound, MEDIA_PLAY_LOOPED);
      StopSound(sound, MEDIA_STOP_AT_ONCE);
      ASSERT_TRUE(WaitFor([] { return IsSoundOutputRunning() == 0; }));
    }
    CloseSoundService();
    unsetenv("ALSA_CONFIG_PATH");
    std::string written = FinishCapturingOutput(&err);
    if (c.Line[0] == '\0') {
      EXPECT_EQ(written, "");
      continue;
    }
    EXPECT_EQ(written.rfind(c.Line, 0), 0u) << written;
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
    EXPECT_NE(written.find("); the sound plays silently\n"), std::string::npos) << written;
  }
  std::remove(emptyConfig.c_str());
}

TEST_F(SdlAudioTest, SoundAtAVeryLowRateIsResampledForTheDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(OpenSoundService(), 0);
  ExpectPlaybackKeepsRealTime(4000);
  EXPECT_EQ(GetMixerOutputRate(), 48000) << "a device at 4 kHz would buffer for a quarter second";
}
