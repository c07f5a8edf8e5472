// The four screens as polling loops: the drop prompt, the start prompt, playing and paused.
// Every pass draws its whole picture and presents it, and the present paces the loop.
#include "app/internal/screens.h"
#include "app/internal/dropped_file.h"
#include "app/internal/globals.h"
#include "app/internal/play_clock.h"
#include "app/internal/playback.h"
#include "app/internal/press_once.h"
#include "app/internal/volume.h"
#include "app/internal/workers.h"
#include "media/media.h"
#include "spectrum/spectrum_bars.h"

// Pumps the window messages: true once the window has been closed.
static bool PumpReportsClosed(void) { return PumpMessages() == -1; }

static bool IsDropWaiting(void) { return GetDroppedFileCount() > 0; }

// Shows the drop prompt until a path waits or the window is closed.
void RunWaitingForDrop(void) {
  for (;;) {
    SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER);
    DrawFormattedText(896, 533, TextColor, ".wav をドロップ");
    PresentBackBuffer();
    ClearDrawTarget();
    // Pumped again after the drop test: a close that comes meanwhile ends the screen without another picture.
    if (PumpReportsClosed() || IsDropWaiting() || PumpReportsClosed()) return;
  }
}

// Shows the volume and waits for any input; drops meanwhile stay queued.
void RunStartScreen(void) {
  SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER);
  // A window closed while the file loaded ends the screen before its first picture.
  if (PumpReportsClosed()) return;
  for (;;) {
    ApplyWheelToVolume(false);
    ClearDrawTarget();
    DrawFormattedText(866, 532, TextColor, "スタート 音量　%03d　％", VolumePercent);
    PresentBackBuffer();
    // Two pumps, as the drop prompt has: a close that arrives after the first ends the screen this pass.
    if (TakeAnyPress() || PumpReportsClosed() || PumpReportsClosed()) break;
  }
  // After a drop from Paused the pass goes on to its present without drawing: it shows black, not this text.
  ClearDrawTarget();
}

// Restarts once while `key` is down; the key itself counts as input, so the first test succeeds.
static void RestartWhileShiftDown(int key) {
  // Two tests on purpose: each reads the keyboard afresh, so a Shift let go in between does not restart.
  if (!(IsKeyPressDown(key) && IsKeyPressDown(key))) return;
  while (IsKeyPressDown(key)) {
    if (IsAnyPressDown()) {
      RestartPlayback();
      return;
    }
  }
}

// Runs paused passes until any input, a closed window or a drop ends them. The picture is cleared
// only after the present, so the first one lies over the last playing picture.
static void RunPaused(void) {
  for (;;) {
    ApplyWheelToVolume(false);
    SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER);
    DrawFormattedText(862, 468, TextColor, "最初からスタート　shift");
    DrawFormattedText(866, 500, TextColor, "スタート 音量　%03d　％", VolumePercent);
    DrawPlayClock();
    DrawSpectrumBars(CurrentStore, CurrentSound);
    PresentBackBuffer();
    ClearDrawTarget();
    RestartWhileShiftDown(MEDIA_KEY_RSHIFT);
    RestartWhileShiftDown(MEDIA_KEY_LSHIFT);
    if (TakeAnyPress() || PumpReportsClosed()) return;
    if (IsDropWaiting()) {
      // The new sound is started by the resume that every way out of Paused goes through.
      LoadDroppedFile(1);
      RunStartScreen();
      ApplyLoopSection();
      return;
    }
    if (PumpReportsClosed()) return;
  }
}

static void RunPauseSequence(void) {
  PausePlayback();
  if (!PumpReportsClosed()) RunPaused();
  ResumePlayback();
}

// Runs playing passes until the window is closed or Escape is down at the end of one.
void RunPlaying(void) {
  for (;;) {
    ApplyWheelToVolume(true);
    ClearDrawTarget();
    DrawSpectrumBars(CurrentStore, CurrentSound);
    RunWorkerAndWait(PlayClockWorker);
    VolumeOverlayStep();
    if (TakeAnyPress()) RunPauseSequence();
    PresentBackBuffer();
    if (IsDropWaiting()) {
      LoadDroppedFile(1);
      RunStartScreen();
      StartPlayback();
    }
    int opening = CheckLoopSection();
    // Pumped on both sides of the Escape test, as the other screens end their passes.
    bool ended = PumpReportsClosed() || IsKeyDown(MEDIA_KEY_ESCAPE) || PumpReportsClosed();
    CloseLoopSectionFile(opening);
    if (ended) return;
  }
}
