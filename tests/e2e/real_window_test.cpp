// The real player in a real X server: its window, a file dropped as a file manager drops it,
// real key, button and wheel events, the sound it plays (SDL's disk audio driver) and what it
// shows (screenshots), and how it ends.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_peer.h"
#include "tests/support/disk_audio_pipe.h"
#include "tests/support/pulse_server.h"
#include "tests/support/wave_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const int kRate = 44100;

// Starts a program with extra environment in `dir`; its standard error goes to `errorFile`,
// or stays the test's when that is empty.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir,
            const std::string& errorFile = "") {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that was stopped
  for (const std::string& pair : env) putenv(strdup(pair.c_str()));
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  dup2(devnull, 1);
  if (!errorFile.empty()) dup2(open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The exit status of `pid` once it ends within `timeoutMs`, else -1000.
int WaitForExit(pid_t pid, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? static_cast<int>(static_cast<int8_t>(WEXITSTATUS(status))) : -999;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return -1000;
}

// The /proc maps of a process: every library it has loaded.
std::string ReadMappedFiles(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

void Stop(pid_t pid) {
  if (pid > 0 && IsRunning(pid)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// Starts Xvfb on a free display and returns its number, or -1.
int StartXvfb(pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  *pid = fork();
  if (*pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[16] = {};
  pollfd wait = {fds[0], POLLIN, 0};
  ssize_t got = poll(&wait, 1, 10000) == 1 ? read(fds[0], number, sizeof number - 1) : -1;
  close(fds[0]);
  return got > 0 ? atoi(number) : -1;
}

struct Screen {
  std::vector<uint32_t> Pixels;
  int Width = 0, Height = 0;

  // Lit (non-black) pixels in the rectangle [x, x + w) x [y, y + h).
  int LitIn(int x, int y, int w, int h) const {
    int lit = 0;
    for (int py = std::max(y, 0); py < std::min(y + h, Height); py++)
      for (int px = std::max(x, 0); px < std::min(x + w, Width); px++)
        lit += Pixels[static_cast<size_t>(py) * static_cast<size_t>(Width) + static_cast<size_t>(px)] != 0;
    return lit;
  }
  std::vector<uint32_t> Crop(int x, int y, int w, int h) const {
    std::vector<uint32_t> out;
    for (int py = y; py < y + h; py++)
      for (int px = x; px < x + w; px++)
        out.push_back(Pixels[static_cast<size_t>(py) * static_cast<size_t>(Width) + static_cast<size_t>(px)]);
    return out;
  }
};

// The texts, each a 16-pixel line at its top-left corner.
struct TextLine {
  int X, Y;
};
const TextLine kDropPrompt = {896, 533}, kStartVolume = {866, 532}, kPausedHint = {862, 468},
               kPausedVolume = {866, 500}, kPausedClock = {872, 533};

int LitInLine(const Screen& screen, TextLine line) { return screen.LitIn(line.X, line.Y, 200, 17); }

// The fixture codes its frame index in steps of 16 (11 bits a channel), coarse enough that a
// frame still names its source after the volume scaled it: the start sets the kit volume 200,
// a wheel notch 198.
const int kCodeStep = 16, kCodeBits = 11;

std::vector<uint8_t> MakeCoarseIndexCodedPcm16(int64_t frames) {
  std::vector<uint8_t> pcm;
  for (int64_t f = 0; f < frames; f++) {
    int samples[2] = {static_cast<int>(f & 2047) * kCodeStep,
                      static_cast<int>((f >> kCodeBits) & 2047) * kCodeStep};
    for (int sample : samples) {
      pcm.push_back(static_cast<uint8_t>(sample & 0xFF));
      pcm.push_back(static_cast<uint8_t>(sample >> 8));
    }
  }
  return pcm;
}

// The source frame of a captured frame at the amplitude `factor`, or -1 when it does not fit.
int64_t DecodeAtFactor(int16_t left, int16_t right, double factor) {
  double tolerance = 0.5 / (kCodeStep * factor) + 1e-9;
  double l = left / factor / kCodeStep, r = right / factor / kCodeStep;
  if (std::fabs(l - std::round(l)) > tolerance || std::fabs(r - std::round(r)) > tolerance) return -1;
  return (static_cast<int64_t>(std::lround(r)) << kCodeBits) | static_cast<int64_t>(std::lround(l));
}

// Captured frames of the disk driver's 16-bit stereo output as source frames, silence dropped;
// -1 for a frame that fits none of the kit volumes the run sets (200, 198), as in a ramp.
// Where a frame fits several, the one that follows the frame before, or else the loop start, wins.
std::vector<int64_t> CapturedFrameIndices(const std::vector<int16_t>& samples, int64_t loopStart) {
  const double factors[] = {std::pow(10.0, -527 / 2000.0), std::pow(10.0, -549 / 2000.0)};
  std::vector<int64_t> indices;
  int64_t previous = -2;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    const int16_t frame[2] = {samples[i], samples[i + 1]};
    if (frame[0] == 0 && frame[1] == 0) continue;
    int64_t chosen = -1;
    for (double factor : factors) {
      int64_t index = DecodeAtFactor(frame[0], frame[1], factor);
      if (index == previous + 1 || (index == loopStart && chosen != previous + 1)) chosen = index;
      if (chosen < 0) chosen = index;
    }
    indices.push_back(chosen);
    previous = chosen;
  }
  return indices;
}

// What was heard (16-bit stereo samples): runs of consecutive frames, each from the loop start
// (frame 44100) through the section and not far past its end (frame 88200); the pause joins
// two parts of one run, as silence is dropped. Frames that fit no volume (a ramp between two)
// leave short gaps. The first run may begin up to `firstRunLate` frames into the section where
// the recording misses the start of the first stream.
void ExpectLoopHeard(const std::vector<int16_t>& samples, int64_t firstRunLate = 32) {
  std::vector<int64_t> frames;
  int64_t undecoded = 0;
  for (int64_t frame : CapturedFrameIndices(samples, kRate)) {
    if (frame < 0) {
      undecoded++;
    } else {
      frames.push_back(frame);
    }
  }
  ASSERT_GT(frames.size(), size_t(kRate)) << "too little was played";
  EXPECT_LT(undecoded, 2000) << "too many frames at no volume the run set";
  std::vector<std::pair<int64_t, int64_t>> runs;  // first and last frame of each run
  runs.push_back({frames[0], frames[0]});
  for (size_t i = 1; i < frames.size(); i++) {
    if (frames[i] > frames[i - 1] && frames[i] - frames[i - 1] <= 1024) {
      runs.back().second = frames[i];
    } else {
      runs.push_back({frames[i], frames[i]});
    }
  }
  // A run starts at the loop start, give or take the frames of a gain ramp; a few stray frames
  // decoded from a ramp stand apart.
  std::string heard;
  int64_t longest = 0, stray = 0;
  for (size_t r = 0; r < runs.size(); r++) {
    auto [first, last] = runs[r];
    heard += " " + std::to_string(first) + ".." + std::to_string(last);
    if (first < kRate || first > kRate + (r == 0 ? firstRunLate : 32)) {
      stray += last - first + 1;
      continue;
    }
    longest = std::max(longest, last - first + 1);
    EXPECT_LT(last, 2 * kRate + kRate / 5) << "playback ran far past the loop end; heard" << heard;
  }
  EXPECT_TRUE(runs[0].first >= kRate && runs[0].first <= kRate + firstRunLate)
      << "playback did not start at the loop start; heard" << heard;
  EXPECT_LT(stray, 100) << "playback went on elsewhere than at the loop start; heard" << heard;
  EXPECT_GE(longest, kRate - kRate / 50) << "no run played the whole section; heard" << heard;
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Servers started at the same moment by parallel test runs can race for one display.
    bool connected = false;
    for (int attempt = 0; attempt < 5 && !connected; attempt++) {
      Stop(xvfb_);
      display_ = StartXvfb(&xvfb_);
      displayName_ = ":" + std::to_string(display_);
      connected = display_ >= 0 && OpenPeerDisplay(displayName_.c_str());
    }
    ASSERT_TRUE(connected) << "no X server to test in";
    work_ = fs::temp_directory_path() / ("tamsurel-e2e-" + std::to_string(getpid()));
    fs::create_directories(work_ / "a dir");
    // Loop section: 1 s to 2 s of an index-coded sound of 5 s.
    std::ofstream(work_ / "spectrum loop time.csv") << "0 1 0\n0 2 0\n";
    sound_ = (work_ / "a dir" / "ループ テスト.wav").string();
    ASSERT_TRUE(WriteFileBytes(sound_, MakeWaveBytes(1, 2, kRate, 16, MakeCoarseIndexCodedPcm16(5 * kRate))));
  }

  void TearDown() override {
    Stop(player_);
    StopDiskAudioPipe(&audio_);
    StopPulseServer(&pulse_);
    ClosePeerDisplay();
    Stop(xvfb_);
    if (HasFailure()) {
      std::ifstream said(work_ / "err.txt");
      std::cerr << "the player's stderr:\n" << said.rdbuf();
    }
    fs::remove_all(work_);
  }

  // Starts the player in the work directory with extra environment and `arguments` on its
  // command line; what it says on stderr lands in err.txt there.
  void StartPlayer(const std::vector<std::string>& extraEnv = {},
                   const std::vector<std::string>& arguments = {}) {
    ASSERT_EQ(StartDiskAudioPipe(&audio_), 0);
    std::vector<std::string> env = {"DISPLAY=" + displayName_, "SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + audio_.Path, "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> args = {TAMSUREL_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    player_ = Spawn(args, env, work_.string(), (work_ / "err.txt").string());
    window_ = WaitForWindowTitled("Tamsurel", 10000);
    // Xvfb has no window manager to give the new window the focus.
    if (window_ != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      FocusWindow(window_);
    }
  }

  Screen Grab() {
    Screen screen;
    GrabWindowPixels(window_, &screen.Pixels, &screen.Width, &screen.Height);
    return screen;
  }

  // Grabs until `shows` holds, for at most `timeoutMs`; returns the last picture.
  template <typename Test>
  Screen WaitUntilShown(Test shows, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Screen screen = Grab();
    while (!shows(screen) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      screen = Grab();
    }
    return screen;
  }

  // Holds a key for a few refreshes, so that the player's input test sees it.
  void PressKey(unsigned long keysym) {
    SendKey(keysym, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    SendKey(keysym, false);
  }

  void ClickInside() {
    SendPointerTo(window_, 960, 300);
    SendButton(1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    SendButton(1, false);
  }

  // Input held across passes toggles between playing and paused on every pass, and the
  // player stays in whichever screen sees the release first: press until `shows` holds.
  template <typename Press, typename Test>
  Screen PressUntilShown(Press press, Test shows) {
    Screen screen;
    for (int attempt = 0; attempt < 8; attempt++) {
      press();
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      screen = Grab();
      if (shows(screen)) break;
    }
    return screen;
  }

  int display_ = -1;
  pid_t xvfb_ = -1, player_ = -1;
  std::string displayName_, sound_;
  fs::path work_;
  unsigned long window_ = 0;
  DiskAudioPipe audio_;
  PulseServer pulse_;
};

TEST_F(RealWindow, DropPlayPauseAndClose) {
  StartPlayer();
  ASSERT_NE(window_, 0u) << "no window titled Tamsurel";
  EXPECT_EQ(GetWindowTitle(window_), "Tamsurel");
  int width = 0, height = 0;
  ASSERT_TRUE(GetWindowSize(window_, &width, &height));
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);

  Screen prompt = WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  EXPECT_GT(LitInLine(prompt, kDropPrompt), 40) << "drop prompt not at its place";
  EXPECT_EQ(prompt.LitIn(0, 0, 1920, 520), 0) << "nothing but the prompt is shown";
  // The prompt needs no GL (Xvfb has no GPU to give it), no FFmpeg and no audio device.
  std::string maps = ReadMappedFiles(player_);
  EXPECT_EQ(maps.find("libGL"), std::string::npos) << "GL loaded where only the CPU could draw it";
  EXPECT_EQ(maps.find("libavformat"), std::string::npos) << "FFmpeg loaded before a file needed it";
  EXPECT_EQ(audio_.Sessions, 0) << "the audio device opened with nothing to play";

  // Escape does nothing while the prompt shows.
  PressKey(XK_Escape);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(IsRunning(player_));

  ASSERT_EQ(DropFilesOnWindow(window_, {sound_}), 0);
  Screen start = WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  EXPECT_GT(LitInLine(start, kStartVolume), 40) << "start screen volume line not at its place";

  auto isPaused = [](const Screen& s) {
    return LitInLine(s, kPausedHint) > 0 && LitInLine(s, kPausedClock) > 0;
  };
  Screen playing =
      PressUntilShown([&] { PressKey(XK_space); },
                      [&](const Screen& s) { return !isPaused(s) && s.LitIn(0, 1000, 1920, 80) > 0; });
  EXPECT_GT(playing.LitIn(0, 1000, 1920, 80), 0) << "no bars while playing";
  EXPECT_FALSE(isPaused(playing));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  // A mouse button inside the window pauses; the paused screen shows the hint, volume and clock.
  Screen paused = PressUntilShown([&] { ClickInside(); }, isPaused);
  EXPECT_GT(LitInLine(paused, kPausedHint), 40);
  EXPECT_GT(LitInLine(paused, kPausedVolume), 40);
  EXPECT_GT(LitInLine(paused, kPausedClock), 40);

  // A wheel notch towards the user turns the paused volume line from 100 to 099.
  std::vector<uint32_t> before = paused.Crop(kPausedVolume.X, kPausedVolume.Y, 200, 17);
  SendButton(5, true);
  SendButton(5, false);
  Screen turned = WaitUntilShown(
      [&](const Screen& s) { return s.Crop(kPausedVolume.X, kPausedVolume.Y, 200, 17) != before; }, 3000);
  EXPECT_NE(turned.Crop(kPausedVolume.X, kPausedVolume.Y, 200, 17), before) << "the wheel changed nothing";
  auto closedBy = Clock::now() + std::chrono::milliseconds(1500);
  while (audio_.Open != 0 && Clock::now() < closedBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(audio_.Open, 0) << "the audio device stayed open on the paused screen";
  EXPECT_EQ(ReadMappedFiles(player_).find("libavformat"), std::string::npos) << "a WAVE file loaded FFmpeg";

  auto closeAsked = Clock::now();
  AskWindowToClose(window_);
  EXPECT_EQ(WaitForExit(player_, 1000), 0) << "no clean exit within a second of the close";
  EXPECT_LT(Clock::now() - closeAsked, std::chrono::seconds(1));
  player_ = -1;

  StopDiskAudioPipe(&audio_);
  ExpectLoopHeard(GetDiskAudioSamples(&audio_));
}

// As users have it, through a sound server: PulseAudio with a null sink, the player on SDL's
// pulseaudio driver, and what the sink plays recorded at its monitor. While the drop prompt
// shows, no stream plays into the sink; the loop is heard there as on the disk driver; on the
// paused screen the player's stream goes away again and the sink is idle.
TEST_F(RealWindow, PlaysThroughAPulseAudioServer) {
  std::string failure = StartPulseServer(&pulse_, (work_ / "pulse").string());
  if (!failure.empty()) GTEST_SKIP() << failure;
  ASSERT_EQ(StartPulseRecording(&pulse_), 0);
  std::vector<std::string> env = PulseClientEnvironment(pulse_);
  env.push_back("SDL_AUDIODRIVER=pulseaudio");
  StartPlayer(env);
  ASSERT_NE(window_, 0u) << "no window titled Tamsurel";
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ListPulseSinkInputs(pulse_), "") << "a stream plays into the sink at the drop prompt";
  EXPECT_NE(GetPulseSinkState(pulse_), "RUNNING");

  ASSERT_EQ(DropFilesOnWindow(window_, {sound_}), 0);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  auto isPaused = [](const Screen& s) { return LitInLine(s, kPausedHint) > 0; };
  Screen playing =
      PressUntilShown([&] { PressKey(XK_space); },
                      [&](const Screen& s) { return !isPaused(s) && s.LitIn(0, 1000, 1920, 80) > 0; });
  ASSERT_FALSE(isPaused(playing)) << "playback did not start";
  EXPECT_EQ(GetPulseSinkState(pulse_), "RUNNING") << "the sound does not reach the server";
  // Long enough to hear the whole section once after the server's start-up latency.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  PressUntilShown([&] { ClickInside(); }, isPaused);
  auto idleBy = Clock::now() + std::chrono::milliseconds(1500);
  while (!ListPulseSinkInputs(pulse_).empty() && Clock::now() < idleBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ListPulseSinkInputs(pulse_), "") << "the stream stayed on the paused screen";
  EXPECT_NE(GetPulseSinkState(pulse_), "RUNNING");

  AskWindowToClose(window_);
  EXPECT_EQ(WaitForExit(player_, 1000), 0);
  player_ = -1;
  // A stream that starts on an idle null sink loses its first few hundred frames at the monitor
  // (a plain pacat of the same frames loses as many), so the first run may begin late.
  ExpectLoopHeard(StopPulseServer(&pulse_), 1024);
}

// The X server going away ends the player as Xlib ends it (a line and status 1), with its audio
// output's closer still waiting: an exit, not an abort or a hang.
TEST_F(RealWindow, ServerGoneEndsThePlayerWithoutACrash) {
  StartPlayer();
  ASSERT_NE(window_, 0u) << "no window titled Tamsurel";
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  ClosePeerDisplay();
  Stop(xvfb_);
  int status = WaitForExit(player_, 3000);
  player_ = -1;
  EXPECT_NE(status, -999) << "the player died of a signal";
  EXPECT_NE(status, -1000) << "the player did not end";
  EXPECT_EQ(status, 1);
}

// A file manager closed mid-drag leaves the player's answers addressed to a window that is gone.
TEST_F(RealWindow, DragWhoseSourceVanishesLeavesThePlayerRunning) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "cancelled drag" : "drag still over the window");
    AbandonDragOnWindow(window_, leave);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(IsRunning(player_)) << "the player ended when the drag source went away";
  }
  ASSERT_EQ(DropFilesOnWindow(window_, {sound_}), 0);
  Screen start = WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  EXPECT_GT(LitInLine(start, kStartVolume), 40) << "the drop after the abandoned drags did not load";
}

// The player's stderr so far.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// A drag naming atoms that do not exist, or a source that is no window, is another program's
// fault: it ends that drag, is written once, and the next real drop still loads.
TEST_F(RealWindow, BadDragsFromAnotherProgramEndOnlyThatDrag) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  struct Case {
    BadDrag Kind;
    const char* Name;
    const char* Said;  // the line's words, written at the first such drag only
  } cases[] = {
      {BadDrag::MISSING_ATOMS, "types that are no atoms",
       "Tamsurel: ignored a drag from another program: it offers atom 0x1ffffff0, which does not exist"},
      {BadDrag::LIST_OF_MISSING_ATOMS, "a type list of missing atoms",
       "Tamsurel: ignored a drag from another program"},
      {BadDrag::SOURCE_IN_TARGETS_RANGE, "a source in the player's own id range",
       "Tamsurel: ignored an X error caused by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int repeat = 0; repeat < 2; repeat++) SendBadDragToWindow(window_, c.Kind);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(IsRunning(player_)) << "the player ended on another program's bad drag";
    EXPECT_EQ(CountOf(ReadText(work_ / "err.txt"), c.Said), 1u) << ReadText(work_ / "err.txt");
  }
  ASSERT_EQ(DropFilesOnWindow(window_, {sound_}), 0);
  Screen start = WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  EXPECT_GT(LitInLine(start, kStartVolume), 40) << "the drop after the bad drags did not load";
}

// A drop's data that names no file of this computer (a bare name, another scheme, a file URI
// with no path, another host's file) is refused as a whole and said once a drop; comments and
// the URIs of files beside such lines still come. A line that is no URI must never be read
// from before its start, as a reader that takes it for a path might.
TEST_F(RealWindow, DropDataThatNamesNoFileIsRefusedWithAWord) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  const struct {
    const char* Name;
    std::string List;
    std::string Said;
  } cases[] = {
      {"a bare name, first in the list", "song.wav\r\n",
       "Tamsurel: ignored 'song.wav' of a drop: it is not the URI of a file on this computer\n"},
      {"a name with no line end, and another scheme", "song.wav\r\nhttp://example.com/a.wav",
       "Tamsurel: ignored 2 items of a drop, 'song.wav' the first: they are not the URIs of files on this "
       "computer\n"},
      {"file URIs with no path, and a lone slash", "file:\r\nfile://\r\n/",
       "Tamsurel: ignored 3 items of a drop, 'file:' the first: they are not the URIs of files on this "
       "computer\n"},
      {"another host's file, and an escaped zero byte", "file://elsewhere.example/a.wav\nfile:///a%00.wav\n",
       "Tamsurel: ignored 2 items of a drop, 'file://elsewhere.example/a.wav' the first: they are not the "
       "URIs "
       "of files on this computer\n"},
  };
  std::string said;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool accepted = true;
    ASSERT_EQ(DropUriListOnWindow(window_, c.List, &accepted), 0);
    EXPECT_FALSE(accepted) << "a drop of nothing was taken";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(IsRunning(player_)) << ReadText(work_ / "err.txt");
    said += c.Said;
    EXPECT_EQ(ReadText(work_ / "err.txt"), said);
  }
  EXPECT_GT(LitInLine(Grab(), kDropPrompt), 40) << "a refused drop left the drop prompt";

  // A comment, a refused line and the sound through localhost: the sound loads.
  bool accepted = false;
  ASSERT_EQ(DropUriListOnWindow(window_,
                                "# dropped by a test\r\nsong.wav\r\nfile://localhost" +
                                    FileUri(sound_).substr(strlen("file://")) + "\r\n",
                                &accepted),
            0);
  EXPECT_TRUE(accepted);
  Screen start = WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  EXPECT_GT(LitInLine(start, kStartVolume), 40) << "the sound beside a refused line did not load";
  EXPECT_EQ(ReadText(work_ / "err.txt"),
            said + "Tamsurel: ignored 'song.wav' of a drop: it is not the URI of a file on this computer\n");
}

// A list longer than 16 MiB is read that far: the files it names there come, and the rest is
// said to be left out.
TEST_F(RealWindow, ADropListPastSixteenMebibytesIsReadThatFar) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  std::string list = FileUri(sound_) + "\r\n";
  const std::string comment = "# " + std::string(1000, '-') + "\r\n";
  while (list.size() < (17u << 20)) list += comment;
  list += FileUri((work_ / "past the end.wav").string()) + "\r\n";
  bool accepted = false;
  ASSERT_EQ(DropUriListOnWindow(window_, list, &accepted), 0);
  EXPECT_TRUE(accepted);
  Screen start = WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  EXPECT_GT(LitInLine(start, kStartVolume), 40) << "the file at the list's start did not load";
  EXPECT_EQ(ReadText(work_ / "err.txt"),
            "Tamsurel: read only the first 16 MiB of a drop's list of files: the rest is left out\n");
}

// Paths a drop brings past the queue's thousand, or of 4096 bytes or more, are left out with
// one line for each cause, however many paths it has.
TEST_F(RealWindow, PathsADropCannotQueueAreSaidOnceForEachCause) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  std::vector<std::string> paths = {"/" + std::string(4095, 'x'), "/" + std::string(5000, 'y')};
  for (int i = 0; i < 1003; i++)
    paths.push_back((work_ / ("missing " + std::to_string(i) + ".wav")).string());
  ASSERT_EQ(DropFilesOnWindow(window_, paths), 0);
  // The first path queued is loaded at once, and said to be missing.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (ReadText(work_ / "err.txt").find("missing 0.wav") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(IsRunning(player_));
  EXPECT_EQ(ReadText(work_ / "err.txt"),
            "Tamsurel: cannot queue 2 dropped paths of 4096 bytes or more, the first of 4096 bytes ('/" +
                std::string(47, 'x') + "...'): a path has at most 4095\n" +
                "Tamsurel: cannot queue 3 dropped files, '" + (work_ / "missing 1000.wav").string() +
                "' and the 2 after it: 1000 files are waiting already\n" + "Tamsurel: cannot load '" +
                (work_ / "missing 0.wav").string() + "': No such file or directory\n");
}

// Errors on the player's own window are not another program's doing: with its window gone the
// player ends as Xlib ends it, with the X error on stderr and status 1.
TEST_F(RealWindow, ErrorOnTheOwnWindowEndsThePlayer) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  DestroyWindowOf(window_);
  int status = WaitForExit(player_, 5000);
  player_ = -1;
  EXPECT_EQ(status, 1) << ReadText(work_ / "err.txt");
  EXPECT_NE(ReadText(work_ / "err.txt").find("X Error of failed request"), std::string::npos)
      << ReadText(work_ / "err.txt");
}

// An indirect GL context, which the X server refuses with an X error (as when the GL driver
// cannot be loaded for want of memory), leaves the player drawing in software.
TEST_F(RealWindow, GlRefusedByTheServerFallsBackToSoftware) {
  StartPlayer({"LIBGL_ALWAYS_INDIRECT=1"});
  ASSERT_NE(window_, 0u);
  Screen prompt = WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  EXPECT_GT(LitInLine(prompt, kDropPrompt), 40) << "no drop prompt drawn";
  EXPECT_TRUE(IsRunning(player_));
}

TEST_F(RealWindow, MidFileLoopGoesOnAtItsStartEachTimeItEnds) {
  // Half a second from 1 s, inside the 5-s sound: heard end to start, to the frame, every time.
  std::ofstream(work_ / "spectrum loop time.csv") << "0 1 0\n0 1 500\n";
  const int64_t loopEnd = kRate * 3 / 2;
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  ASSERT_EQ(DropFilesOnWindow(window_, {sound_}), 0);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  Screen playing = PressUntilShown(
      [&] { PressKey(XK_space); },
      [](const Screen& s) { return LitInLine(s, kPausedHint) == 0 && s.LitIn(0, 1000, 1920, 80) > 0; });
  ASSERT_EQ(LitInLine(playing, kPausedHint), 0) << "playback did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  AskWindowToClose(window_);
  EXPECT_EQ(WaitForExit(player_, 1000), 0);
  player_ = -1;

  // The input that started playback may still pause and resume in the first passes, with a
  // ramp of the volume; from the first time the section ends, nothing but the section plays,
  // frame after frame, and its last frame is followed by its first. A pass held up long enough
  // may still see the first pass's restart late, which jumps to the start from inside.
  StopDiskAudioPipe(&audio_);
  std::vector<int64_t> frames = CapturedFrameIndices(GetDiskAudioSamples(&audio_), kRate);
  size_t first = 1;
  while (first < frames.size() && frames[first - 1] != loopEnd - 1) first++;
  ASSERT_LT(first, frames.size()) << "the section never ended";
  int wraps = 0;
  for (size_t i = first; i < frames.size(); i++) {
    const bool wrap = frames[i - 1] == loopEnd - 1;
    const bool restart = !wrap && frames[i] == kRate && frames[i - 1] >= kRate;
    const int64_t expected = wrap || restart ? kRate : frames[i - 1] + 1;
    ASSERT_EQ(frames[i], expected) << "after " << frames[i - 1] << ", " << i - first << " frames on";
    wraps += wrap;
  }
  EXPECT_GE(wraps, 3);
}

// Files on the command line are opened as drops are: the first window shows the first file's
// start prompt, never the drop prompt, and a missing one is named on stderr when its turn comes.
TEST_F(RealWindow, FilesOnTheCommandLineOpenAsDropped) {
  StartPlayer({}, {sound_, "missing.wav"});
  ASSERT_NE(window_, 0u) << "no window titled Tamsurel";
  Screen start = WaitUntilShown([](const Screen& s) { return s.LitIn(0, 0, 1920, 1080) > 0; }, 5000);
  EXPECT_GT(LitInLine(start, kStartVolume), 40) << "the first picture is not the start prompt";
  // The start line begins 30 pixels left of where the drop prompt would.
  EXPECT_GT(start.LitIn(kStartVolume.X, kStartVolume.Y, kDropPrompt.X - kStartVolume.X, 17), 0)
      << "the drop prompt shows";

  // Playback takes the next file at once: its start prompt shows again, and the reason is said.
  PressUntilShown([&] { PressKey(XK_space); },
                  [](const Screen& s) { return LitInLine(s, kStartVolume) > 0; });
  // SDL's disk audio driver says a few words of its own there; the player's lines are ours.
  auto said = [&] {
    std::ifstream in(work_ / "err.txt");
    std::string ours, line;
    while (std::getline(in, line))
      if (line.rfind("Tamsurel: ", 0) == 0) ours += line + "\n";
    return ours;
  };
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (said().find("missing.wav") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(said(), "Tamsurel: cannot load 'missing.wav': No such file or directory\n");
  EXPECT_GT(LitInLine(Grab(), kStartVolume), 40);
  AskWindowToClose(window_);
  EXPECT_EQ(WaitForExit(player_, 2000), 0);
  player_ = -1;
}

TEST_F(RealWindow, EscapeHeldFromTheStartScreenEnds) {
  StartPlayer();
  ASSERT_NE(window_, 0u);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kDropPrompt) > 0; }, 5000);
  ASSERT_EQ(DropFilesOnWindow(window_, {sound_}), 0);
  WaitUntilShown([](const Screen& s) { return LitInLine(s, kStartVolume) > 0; }, 5000);
  // Escape starts playback and, still down at the end of the first playing pass, ends the program.
  SendKey(XK_Escape, true);
  EXPECT_EQ(WaitForExit(player_, 3000), 0);
  SendKey(XK_Escape, false);
  player_ = -1;
}

}  // namespace
