// The player's screens, one pass each: the drop prompt, the start prompt and playing (with
// the paused screen it leads to).
#pragma once

void RunWaitingForDrop(void);
void RunStartScreen(void);
void RunPlaying(void);
