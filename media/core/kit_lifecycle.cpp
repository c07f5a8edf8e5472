// Starting and ending the kit, the message pump, present and the millisecond wait: the
// core's side of each, handing the platform's part to the linked backend.
#include "media/core/internal/back_buffer.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/drop_queue.h"
#include "media/core/internal/input_state.h"
#include "media/core/internal/text_font.h"
#include "media/media.h"

static int KitRunning = 0;

// Starts from a black buffer, no input and an empty queue, so every run of the program in
// one process begins alike.
int InitMediaKit(void) {
  if (KitRunning) return -1;
  ResetInputState();
  ClearDropQueue();
  ResetBackBuffer();
  if (LoadTextFont() != 0) return -1;
  if (StartBackend() != 0) {
    StopBackend();
    UnloadTextFont();
    return -1;
  }
  // Sound falls back to a silent output of its own, so its failure does not stop the kit.
  OpenSoundService();
  KitRunning = 1;
  return 0;
}

int EndMediaKit(void) {
  if (!KitRunning) return -1;
  CloseSoundService();
  StopBackend();
  UnloadTextFont();
  ClearDropQueue();
  KitRunning = 0;
  return 0;
}

// What the drops of this pump could not queue is said once, however many paths they held.
int PumpMessages(void) {
  if (!KitRunning || IsWindowClosed()) return -1;
  PumpBackendEvents();
  ReportRefusedDrops();
  return IsWindowClosed() ? -1 : 0;
}

// The input tests report what is down when they are called, not at the last pump: a pass
// that tests input right after its present must see a key let go during the present's wait.
void RefreshKitInput(void) {
  if (KitRunning) RefreshBackendInput();
}

int PresentBackBuffer(void) {
  if (!KitRunning) return -1;
  int result = PresentBackendFrame();
  ForgetChangedRows();
  return result;
}

int WaitMilliseconds(int ms) {
  WaitBackendMilliseconds(ms < 0 ? 0 : ms);
  return 0;
}
