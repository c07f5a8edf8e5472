// Conversions between milliseconds and sample frames of a sound, exact for every 64-bit input.
#pragma once

#include <cstdint>

// floor(ms x rate / 1000), held to the 64-bit range when the result lies outside it.
int64_t ConvertMsToFrames(int64_t ms, int64_t rate);
// floor(frames x 1000 / rate), held to the 64-bit range likewise.
int64_t ConvertFramesToMs(int64_t frames, int64_t rate);
