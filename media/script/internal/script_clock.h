// Virtual time of the scripted backend: each present advances one refresh (1/60 s) and
// each millisecond wait its milliseconds. Ticks are 1/60000 s, so both steps are exact.
#pragma once

#include <cstdint>

enum { SCRIPT_TICKS_PER_SECOND = 60000 };

// Virtual time since InitMediaKit, in ticks.
int64_t GetScriptTicks(void);

// Brings the captured audio up to the current virtual time; the clock calls it after every step.
void AdvanceScriptAudio(void);
