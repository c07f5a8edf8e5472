// What tests read of the SDL backend: its counters, and whether its audio output runs. Linked
// by tests and benchmarks only, through tamsurel_media_testing.
#pragma once

#include "media/sdl/internal/sdl_backend.h"

SdlBackendCounters GetSdlBackendCounters(void);
// Whether the audio output (device or silent stand-in) runs at this moment.
int IsSoundOutputRunning(void);
