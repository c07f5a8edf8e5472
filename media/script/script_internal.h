// What the scripted backend's files share: applying the schedule, the virtual clock's reset
// and its step, and the present counter.
#pragma once

#include <cstdint>

// Applies every scheduled event whose pass is at most `presents` and not yet applied.
void ApplyScheduledInput(int presents);
void ClearSchedule(void);
// Makes the next run replay the schedule from pass 0.
void RewindSchedule(void);

void ResetScriptClock(void);
void AdvanceScriptClock(int64_t ticks);
