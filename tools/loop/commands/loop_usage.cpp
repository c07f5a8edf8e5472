// The answers of tamsurel-loop to --help and --version, on standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/loop_options.h"

bool AnswerLoopToolQuestion(int argc, char** argv, int* exitCode) {
  // After "--" every argument is a FILE, even one named --help.
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      std::string help;
      FormatLoopHelp(&help);
      fputs(help.c_str(), stdout);
    } else if (strcmp(argv[i], "--version") == 0) {
      printf("tamsurel-loop %s\n", TAMSUREL_VERSION);
    } else {
      continue;
    }
    *exitCode = fflush(stdout) == 0
                    ? LOOP_EXIT_SUCCESS
                    : ReportLoopFailure(LOOP_EXIT_NOT_READ, "cannot write the answer: %s", strerror(errno));
    return true;
  }
  return false;
}
