// What the scripted backend's files share: applying the schedule, the virtual clock's reset
// and its step, and the present counter.
#pragma once

#include <cstdint>

// Applies every scheduled event not yet applied whose pass is below `presents`, or equal to it
// with a pump index of at most `pump` (the pumps since that present, counted from 0).
void ApplyScheduledInput(int presents, int pump);
void ClearSchedule(void);
// Makes the next run replay the schedule from pass 0.
void RewindSchedule(void);

void ResetScriptClock(void);
void AdvanceScriptClock(int64_t ticks);
