// What a test may put in the finder's place: where it reads the memory room from, so that a
// test can give it less room than the machine has without a limit on the whole process.
#pragma once

#include "base/memory_room.h"

struct FindTestHooks {
  MemoryRoom (*ReadRoom)(void);
};
extern FindTestHooks gFindTestHooks;
