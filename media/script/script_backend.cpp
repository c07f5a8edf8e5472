// The scripted backend's side of the backend contract: no window, a present that records
// the picture and steps virtual time, a pump that applies the schedule, and the counters
// and hooks that tests read.
#include <cstring>

#include "media/core/internal/back_buffer.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/input_state.h"
#include "media/core/internal/kit_settings.h"
#include "media/script/internal/script_audio.h"
#include "media/script/internal/script_clock.h"
#include "media/script/internal/script_internal.h"
#include "media/script/script.h"

enum { SCRIPT_DEFAULT_PASS_LIMIT = 20000, SCRIPT_TICKS_PER_PRESENT = SCRIPT_TICKS_PER_SECOND / 60 };

static uint32_t LastPicture[MEDIA_SCREEN_WIDTH * MEDIA_SCREEN_HEIGHT];
static int PresentCount = 0;
static int PumpsSincePresent = 0;
static int InitCount = 0;
static int EndCount = 0;
static int FailInitPending = 0;
static int StartedRun = 0;
static int PassLimit = SCRIPT_DEFAULT_PASS_LIMIT;
static int PassLimitHit = 0;
static ScriptPresentHook PresentHook = nullptr;
static void* PresentHookUser = nullptr;

// Every run counts its passes and its time from zero, on a black picture.
static void ResetRunCounters(void) {
  std::memset(LastPicture, 0, sizeof LastPicture);
  PresentCount = 0;
  PumpsSincePresent = 0;
  PassLimitHit = 0;
  ResetScriptClock();
}

// Puts the start-up settings back to what a fresh program sees, through the kit's own calls.
static void RestoreStartSettings(void) {
  const KitSettings fresh;
  SetLogFileOutput(fresh.LogFileOutput);
  SetRunWhileInactive(fresh.RunWhileInactive);
  SetAcceptDroppedFiles(fresh.AcceptDroppedFiles);
  SetUseSoundDevice(fresh.UseSoundDevice);
  SetAllowMultipleInstances(fresh.AllowMultipleInstances);
  SetWindowedMode(fresh.Windowed);
  SetGraphicsMode(MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT, 32, fresh.RefreshRate);
  SetWindowTitle(fresh.Title.c_str());
}

void ResetScript(void) {
  RestoreStartSettings();
  ClearSchedule();
  ResetRunCounters();
  SetScriptSoundDeviceRate(0);
  InitCount = 0;
  EndCount = 0;
  FailInitPending = 0;
  PassLimit = SCRIPT_DEFAULT_PASS_LIMIT;
  PresentHook = nullptr;
  PresentHookUser = nullptr;
}

void FailNextMediaKitInit(void) { FailInitPending = 1; }

void SetScriptPresentHook(ScriptPresentHook hook, void* user) {
  PresentHook = hook;
  PresentHookUser = user;
}

const uint32_t* GetLastPresentedPicture(void) { return LastPicture; }
int GetScriptPresentCount(void) { return PresentCount; }
int GetScriptInitCount(void) { return InitCount; }
int GetScriptEndCount(void) { return EndCount; }
void SetScriptPassLimit(int presents) { PassLimit = presents; }
int GetScriptPassLimit(void) { return PassLimit; }
int DidScriptHitPassLimit(void) { return PassLimitHit; }

// Each run replays the schedule from its start.
int StartBackend(void) {
  if (FailInitPending) {
    FailInitPending = 0;
    return -1;
  }
  ResetRunCounters();
  RewindSchedule();
  StartedRun = 1;
  ++InitCount;
  return 0;
}

void StopBackend(void) {
  if (!StartedRun) return;
  StartedRun = 0;
  ++EndCount;
}

void PumpBackendEvents(void) { ApplyScheduledInput(PresentCount, PumpsSincePresent++); }

// Scripted input changes only at pumps, as the schedule says; between them nothing moves.
void RefreshBackendInput(void) {}

// Copies only the rows drawn on since the last present; the rest already match.
int PresentBackendFrame(void) {
  const uint32_t* pixels = GetBackBufferPixels();
  for (int top = 0, end = 0; FindChangedRowRun(end, &top, &end);) {
    size_t offset = static_cast<size_t>(top) * MEDIA_SCREEN_WIDTH;
    std::memcpy(LastPicture + offset, pixels + offset,
                static_cast<size_t>(end - top) * MEDIA_SCREEN_WIDTH * sizeof(uint32_t));
  }
  if (PresentHook != nullptr) PresentHook(PresentCount, LastPicture, PresentHookUser);
  ++PresentCount;
  PumpsSincePresent = 0;
  if (PresentCount >= PassLimit && !IsWindowClosed()) {
    PassLimitHit = 1;
    MarkWindowClosed();
  }
  AdvanceScriptClock(SCRIPT_TICKS_PER_PRESENT);
  return 0;
}

void WaitBackendMilliseconds(int ms) {
  AdvanceScriptClock(static_cast<int64_t>(ms) * (SCRIPT_TICKS_PER_SECOND / 1000));
}
