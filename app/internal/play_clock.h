// The play clock: where the current sound stands and how long it is, as the paused screen
// shows them.
#pragma once

#include <cstdint>

int PlayClockWorker(void);
void SplitPlayTime(int64_t ms, int32_t* minutes, int32_t* seconds, int32_t* milliseconds);
void DrawPlayClock(void);
