// The SDL backend's counters and output state handed to tests.
#include "media/sdl/testing/testing.h"

SdlBackendCounters GetSdlBackendCounters(void) { return GetSdlBackend()->Counters; }

int IsSoundOutputRunning(void) {
  std::lock_guard<std::mutex> hold(GetSdlBackend()->OutputLock);
  return IsOutputRunning();
}
