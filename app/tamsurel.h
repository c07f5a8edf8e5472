// The player's entry routine: runs the whole program and returns its exit code
// (0 after a normal end, -1 when the media kit cannot be initialised, 2 for an unknown option).
#pragma once

// `argv` as main receives it: the program's name, then the options and files.
int RunTamsurel(int argc = 0, const char* const* argv = nullptr);
