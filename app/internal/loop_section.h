// The loop-section file read into CurrentLoopSection, and its bounds.
#pragma once

#include <cstdint>

int ReadLoopSection(void);
void ComputeLoopBounds(int64_t totalMs);
