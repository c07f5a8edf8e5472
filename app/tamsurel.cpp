// The player's entry routine: start-up, the main loop with one cycle per file loaded from the
// drop prompt, and shutdown.
#include "app/tamsurel.h"

#include "app/internal/command_line.h"
#include "app/internal/dropped_file.h"
#include "app/internal/globals.h"
#include "app/internal/playback.h"
#include "app/internal/screens.h"
#include "media/media.h"
#include "spectrum/spectrum_bars.h"
#include "spectrum/store/sample_store.h"

// Makes the kit settings in their order and creates the band buffer; the kit is not started yet.
static void PrepareStartUp(const PlayerOptions* options) {
  ResetPlayerState();
  CurrentOptions = *options;
  SetLogFileOutput(0);
  SetRunWhileInactive(1);
  SetAcceptDroppedFiles(1);
  SetUseSoundDevice(1);
  SetAllowMultipleInstances(1);
  SetWindowTitle("Tamsurel");
  SetGraphicsMode(MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT, 32, 60);
  SetWindowedMode(1);
  VolumePercent = 100;
  TextColor = GetColorValue(255, 255, 255);
  CreateSpectrumBandBuffer();
}

static void ReleaseCurrentFile(void) {
  ReleaseSampleStore(CurrentStore);
  ReleaseSound(CurrentSound);
}

// Runs cycles of drop prompt, start prompt and playing until the window is closed or Escape ends
// one; Escape let go between the two tests of a cycle's end leads back to the drop prompt.
static void RunMainLoop(void) {
  for (;;) {
    if (GetDroppedFileCount() == 0 && PumpMessages() == 0) RunWaitingForDrop();
    if (GetDroppedFileCount() > 0) {
      LoadDroppedFile(0);
      RunStartScreen();
      StartPlayback();
    }
    SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER);
    if (PumpMessages() == 0) RunPlaying();
    if (PumpMessages() == -1 || IsKeyDown(MEDIA_KEY_ESCAPE)) return;
    ReleaseCurrentFile();
    if (PumpMessages() == -1) return;
  }
}

int RunTamsurel(int argc, const char* const* argv) {
  int exitCode = 0;
  PlayerOptions options;
  if (AnswerCommandLineOptions(argc, argv, &options, &exitCode)) return exitCode;
  PrepareStartUp(&options);
  if (InitMediaKit() < 0) {
    // Only the band buffer exists by now; freeing it lets the program be started again cleanly.
    ReleaseSpectrumBandBuffer();
    return -1;
  }
  // Starting the kit emptied the queue; the files named now are waiting before the first pass.
  QueueCommandLineFiles(argc, argv);
  if (PumpMessages() == 0) RunMainLoop();
  ReleaseCurrentFile();
  WaitForSampleBlockFrees();
  EndMediaKit();
  ReleaseSpectrumBandBuffer();
  return 0;
}
