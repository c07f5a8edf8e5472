// The player's loop section: the file's rules applied to the one section the run keeps.
#include "app/globals.h"
#include "app/player.h"

int ReadLoopSection(void) { return ReadLoopSectionFile(&CurrentLoopSection); }

void ComputeLoopBounds(int64_t totalMs) { ComputeLoopSectionBounds(&CurrentLoopSection, totalMs); }
