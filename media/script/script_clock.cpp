// The scripted backend's virtual clock. Worker threads wait on it while the main thread is
// blocked, so its steps are serialised and its reading is atomic.
#include <atomic>
#include <mutex>

#include "media/script/internal/script_clock.h"
#include "media/script/internal/script_internal.h"

static std::atomic<int64_t> ScriptTicks{0};
static std::mutex ClockStepLock;

int64_t GetScriptTicks(void) { return ScriptTicks.load(); }

void ResetScriptClock(void) {
  std::lock_guard<std::mutex> hold(ClockStepLock);
  ScriptTicks.store(0);
}

// Each step brings the captured audio up to the new time before the next step can start.
void AdvanceScriptClock(int64_t ticks) {
  std::lock_guard<std::mutex> hold(ClockStepLock);
  ScriptTicks.fetch_add(ticks);
  AdvanceScriptAudio();
}
