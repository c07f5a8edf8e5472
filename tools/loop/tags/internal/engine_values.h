// How each engine turns the text of a loop tag into frames: each its own way, with the
// leniency and the faults of its own code, beside the tool's own reading.
#pragma once

#include <cstdint>

#include "tools/loop/tags/loop_engines.h"

enum EngineValueResult {
  ENGINE_VALUE_READ,
  ENGINE_VALUE_NOT_READ,  // the engine takes nothing from this text: as if the tag were not there
  ENGINE_VALUE_REFUSED,   // the tool's own reading refuses it, with the reason
};

enum { ENGINE_VALUE_PROBLEM_BYTES = 160 };

// Reads the `text` of the tag `label` in `form` at `sampleRate` into `frames`; the reason of a
// refusal goes to `problem`.
EngineValueResult ReadEngineValue(EngineValueForm form, const char* label, const char* text,
                                  uint32_t sampleRate, int64_t* frames, char* problem);
