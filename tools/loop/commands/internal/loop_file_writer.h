// The loop file that import and find --apply write for a loop: never through a symbolic link
// to anything but a loop file, and read back through the player's own reader and rule.
#pragma once

#include <cstdint>

#include "tools/loop/commands/internal/loop_commands.h"

// Writes the working directory's loop file for the loop [startFrame, endFrame) of `sound`,
// loaded from `path`, keeping the file it replaces as the .bak (`replaced` says whether there
// was one), and reads it back as the player does: the exit status, after one line on stderr
// when the file is not written or the player would play anything but that loop from it.
int WriteLoopFileFor(const char* path, const LoopSound* sound, int64_t startFrame, int64_t endFrame,
                     bool* replaced);
