// The player's command line: options that are answered before the window opens, and the files
// that go into the drop queue as if they had been dropped on the window.
#pragma once

#include <cstdint>

enum {
  EXIT_CODE_USAGE = 2,  // a wrong command line
};

// What the options ask of the way the player plays; all off without them.
struct PlayerOptions {
  bool PressOnce;  // --press-once: each press acts once, however long it is held
  int64_t SeamMs;  // --seam: the length played on each side of the seam, 0 for the whole section
};

// Reads the options into *options and answers -h/--help, --version and a wrong option, the
// first of them that comes: true when the program is to end at once with *exitCode (0 after
// help or version, EXIT_CODE_USAGE after an unknown option or a --seam without its seconds).
// "--" ends the options.
bool AnswerCommandLineOptions(int argc, const char* const* argv, PlayerOptions* options, int* exitCode);
// Puts every FILE of the command line in the drop queue, in order; one the queue refuses is
// named on stderr. Called once the kit runs.
void QueueCommandLineFiles(int argc, const char* const* argv);
