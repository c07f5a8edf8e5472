// The loop file that import and find --apply write for a loop: never through a symbolic link
// to anything but a loop file.
#pragma once

#include <cstdint>

#include "tools/loop/commands/internal/loop_commands.h"

// Writes the working directory's loop file for the loop [startFrame, endFrame) of `sound`,
// loaded from `path`, keeping the file it replaces as the .bak (`replaced` says whether there
// was one): the exit status, after one line on stderr when the file is not written.
int WriteLoopFileFor(const char* path, const LoopSound* sound, int64_t startFrame, int64_t endFrame,
                     bool* replaced);
