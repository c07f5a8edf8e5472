// The kit on the SDL backend under the dummy video driver: present pacing, the drop, wheel
// and close events through the real pump. The tests drive the kit through its API and see the
// window only as SDL itself shows it to any client.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/media.h"
#include "media/sdl/internal/sdl_backend.h"
#include "media/sdl/testing/testing.h"
#include "tests/support/captured_output.h"

namespace {

struct SdlKit : testing::Test {
  void SetUp() override {
    SetAcceptDroppedFiles(1);
    SetRunWhileInactive(1);
    ASSERT_EQ(InitMediaKit(), 0);
  }
  void TearDown() override { EndMediaKit(); }
};

// The kit's window, found among the windows SDL has made (SDL numbers them from 1).
SDL_Window* FindKitWindow(void) {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// One refresh of the display the kit's window is on, 60 Hz when the display does not say.
double GetDisplayRefreshSeconds(void) {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(FindKitWindow());
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0)
    return 1.0 / 60;
  return 1.0 / mode.refresh_rate;
}

void PushDrop(const char* path) {
  SDL_Event event{};
  event.type = SDL_DROPFILE;
  event.drop.file = SDL_strdup(path);
  event.drop.windowID = SDL_GetWindowID(FindKitWindow());
  SDL_PushEvent(&event);
}

void PushWheel(float preciseY, Uint32 direction) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = SDL_GetWindowID(FindKitWindow());
  event.wheel.preciseY = preciseY;
  event.wheel.y = static_cast<Sint32>(preciseY);
  event.wheel.direction = direction;
  SDL_PushEvent(&event);
}

}  // namespace

// A lower bound only: a loaded machine may make presents slower, never faster.
TEST_F(SdlKit, PresentTakesAtLeastOneRefreshEach) {
  const int presents = 12;
  double period = GetDisplayRefreshSeconds();
  PresentBackBuffer();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < presents; ++i) {
    DrawFilledRectAA(0, 0, 100.5f, 50.25f, 0xFFFFFF, 1, 0.0f);
    ASSERT_EQ(PresentBackBuffer(), 0);
    ClearDrawTarget();
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, presents * period - 0.0005);
}

// What each present moves: every row at first, then only rows whose pixels differ from the
// picture shown; a picture drawn again alike (as the paused screen is on every pass) moves
// nothing, yet the present still takes its refresh; an uncovered window is shown again.
TEST_F(SdlKit, PresentMovesOnlyRowsThatReallyChanged) {
  struct Step {
    const char* What;
    bool Clear;
    float Top;  // a white bar from x 0 to 300 over rows Top..Bottom, when Bottom > Top
    float Bottom;
    bool Exposed;
    int64_t Uploaded;
    int64_t Shown;
  };
  const Step steps[] = {
      {"first present", false, 0, 0, false, MEDIA_SCREEN_HEIGHT, 1},
      {"nothing drawn", false, 0, 0, false, 0, 0},
      {"a new bar", false, 100, 150, false, 50, 1},
      {"cleared and drawn again alike", true, 100, 150, false, 0, 0},
      {"the bar grown by two rows", true, 100, 152, false, 2, 1},
      {"cleared to black", true, 0, 0, false, 52, 1},
      {"window uncovered", false, 0, 0, true, 0, 1},
  };
  double period = std::chrono::duration<double>(GetSdlBackend()->PresentPeriod).count();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    if (step.Clear) ClearDrawTarget();
    if (step.Bottom > step.Top) DrawFilledRectAA(0, step.Top, 300, step.Bottom, 0xFFFFFF, 1, 0.0f);
    if (step.Exposed) {
      SDL_Event event{};
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_EXPOSED;
      event.window.windowID = SDL_GetWindowID(GetSdlBackend()->Window);
      SDL_PushEvent(&event);
      PumpMessages();
    }
    int64_t uploaded = GetSdlBackendCounters().UploadedRows;
    int64_t shown = GetSdlBackendCounters().ShownPictures;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(PresentBackBuffer(), 0);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(GetSdlBackendCounters().UploadedRows - uploaded, step.Uploaded);
    EXPECT_EQ(GetSdlBackendCounters().ShownPictures - shown, step.Shown);
    if (step.Uploaded == 0 && step.Shown == 0) {
      EXPECT_GE(elapsed, period * 0.5) << "the pacing stays";
    }
  }
}

TEST_F(SdlKit, MillisecondWaitNeverReturnsEarly) {
  for (int ms : {0, 1, 7, 41}) {
    auto start = std::chrono::steady_clock::now();
    WaitMilliseconds(ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
  }
}

// A path too long to queue is left out and said, at the pump that brought it.
TEST_F(SdlKit, DroppedFilesEnterTheQueueInOrder) {
  PushDrop("/music/first.wav");
  PushDrop("/music/二番目.ogg");
  PushDrop(("/" + std::string(MEDIA_PATH_CAPACITY, 'x')).c_str());
  PushDrop("/music/third.opus");
  CapturedOutput err;
  StartCapturingOutput(&err, 2);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(FinishCapturingOutput(&err), "Tamsurel: cannot queue a dropped path of 4097 bytes ('/" +
                                             std::string(47, 'x') + "...'): a path has at most 4095\n");
  EXPECT_EQ(GetDroppedFileCount(), 3);
  char path[MEDIA_PATH_CAPACITY];
  const char* expected[] = {"/music/first.wav", "/music/二番目.ogg", "/music/third.opus"};
  for (const char* name : expected) {
    ASSERT_EQ(TakeDroppedPath(path, sizeof path), 0);
    EXPECT_STREQ(path, name);
  }
}

TEST_F(SdlKit, WheelCountsNotchesAndFineScrollingAlike) {
  PumpMessages();
  TakeWheelNotches(1);
  PushWheel(1.0f, SDL_MOUSEWHEEL_NORMAL);
  PushWheel(1.0f, SDL_MOUSEWHEEL_FLIPPED);
  PushWheel(1.0f, SDL_MOUSEWHEEL_NORMAL);
  PumpMessages();
  EXPECT_EQ(TakeWheelNotches(1), 1);
  for (int i = 0; i < 7; ++i) PushWheel(0.25f, SDL_MOUSEWHEEL_NORMAL);
  PumpMessages();
  EXPECT_EQ(TakeWheelNotches(1), 1);  // 1.75 notches: one now, the rest kept
  PushWheel(0.25f, SDL_MOUSEWHEEL_NORMAL);
  PumpMessages();
  EXPECT_EQ(TakeWheelNotches(1), 1);
  PushWheel(-2.5f, SDL_MOUSEWHEEL_NORMAL);
  PumpMessages();
  EXPECT_EQ(TakeWheelNotches(1), -2);
}

TEST_F(SdlKit, PumpReportsTheCloseForEverAfter) {
  EXPECT_EQ(PumpMessages(), 0);
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = SDL_GetWindowID(FindKitWindow());
  SDL_PushEvent(&event);
  EXPECT_EQ(PumpMessages(), -1);
  PresentBackBuffer();
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(PumpMessages(), -1);
}

TEST_F(SdlKit, WindowHasTheTitleAndTheClientArea) {
  SDL_Window* window = FindKitWindow();
  ASSERT_NE(window, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Tamsurel");
  // The dummy display is smaller than the picture, so the window is scaled down to fit it.
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_LE(width, usable.w < 1920 ? usable.w : 1920);
  EXPECT_EQ(width * 9 / 16, height);
}

// A pad plugged in while the program runs counts as soon as SDL announces it; an axis only
// past the dead zone; and nothing of it counts once it is unplugged.
TEST_F(SdlKit, JoypadPluggedInWhileRunningCounts) {
  PumpMessages();
  ASSERT_EQ(IsAnyInputDown(), 0);
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(device);
  ASSERT_NE(pad, nullptr);
  PumpMessages();
  EXPECT_EQ(IsAnyInputDown(), 0);
  const struct {
    int Button, Axis, AxisValue, Hat, Counts;
  } steps[] = {
      {3, -1, 0, -1, 1},
      {-1, -1, 0, -1, 0},
      {-1, 1, 5000, -1, 0},
      {-1, 1, -20000, -1, 1},
      {-1, 1, 0, -1, 0},
      {-1, -1, 0, SDL_HAT_LEFT, 1},
      {-1, -1, 0, SDL_HAT_CENTERED, 0},
  };
  for (const auto& step : steps) {
    for (int button = 0; button < 15; ++button)
      SDL_JoystickSetVirtualButton(pad, button, button == step.Button);
    if (step.Axis >= 0) SDL_JoystickSetVirtualAxis(pad, step.Axis, static_cast<Sint16>(step.AxisValue));
    if (step.Hat >= 0) SDL_JoystickSetVirtualHat(pad, 0, static_cast<Uint8>(step.Hat));
    PumpMessages();
    EXPECT_EQ(IsAnyInputDown() != 0, step.Counts != 0)
        << "button " << step.Button << " axis " << step.Axis << "=" << step.AxisValue << " hat " << step.Hat;
  }
  SDL_JoystickSetVirtualButton(pad, 0, 1);
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(device);
  PumpMessages();
  EXPECT_EQ(IsAnyInputDown(), 0);
}

TEST(SdlKitStart, RunsTwiceInOneProcess) {
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(InitMediaKit(), 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PresentBackBuffer(), 0);
    EXPECT_EQ(EndMediaKit(), 0);
  }
}

// With no display anywhere SDL would settle on its invisible offscreen driver; the kit must
// fail to start instead of running a window nobody can see.
TEST(SdlKitStart, FailsWithoutAnyDisplay) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "a console display (KMS) could take the window here";
  std::string driver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  int result = InitMediaKit();
  if (result == 0) EndMediaKit();
  if (!driver.empty()) setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  EXPECT_EQ(result, -1);
}
