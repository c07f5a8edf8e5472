// The player's entry routine: runs the whole program and returns its exit code
// (0 after a normal end, -1 when the media kit cannot be initialised).
#pragma once

int RunTamsurel(void);
