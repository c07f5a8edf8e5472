// The command line `tamsurel [OPTION]... [FILE]...`: its usage text, the answers to the options,
// the options that change how the player plays, and the queueing of the files.
#include "app/internal/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/loop/loop_file.h"
#include "base/message_text.h"
#include "media/media.h"

namespace {

// Sorts each command-line word into a kind and walks the words twice with the same classifier. The
// first walk settles the options and may end the program; the second hands the file names to the
// drop queue. Both track "--" and step over the value of --seam, so they agree on which words are
// files. The second walk checks no options itself and relies on the first having returned false.
enum CommandLineWord {
  WORD_FILE,
  WORD_END_OF_OPTIONS,
  WORD_HELP,
  WORD_VERSION,
  WORD_PRESS_ONCE,
  WORD_SEAM,  // takes the next word as its value
  WORD_UNKNOWN,
};

enum {
  SEAM_MAX_MS = 3600 * 1000,  // an hour on each side of the seam plays any loop whole
};

// A lone "-" is a file name, as is everything once "--" has ended the options.
CommandLineWord ClassifyWord(const char* word, bool optionsEnded) {
  // An empty word is a file name too: its first character is already not '-', so word[1] is not
  // read.
  if (optionsEnded || word[0] != '-' || word[1] == '\0') return WORD_FILE;
  if (strcmp(word, "--") == 0) return WORD_END_OF_OPTIONS;
  if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) return WORD_HELP;
  if (strcmp(word, "--version") == 0) return WORD_VERSION;
  if (strcmp(word, "--press-once") == 0) return WORD_PRESS_ONCE;
  if (strcmp(word, "--seam") == 0) return WORD_SEAM;
  return WORD_UNKNOWN;
}

// Seconds written as digits with at most three after a point ("2", "0.5", "1.25"), as whole
// milliseconds; -1 for anything else, 0, or more than SEAM_MAX_MS.
int64_t ParseSeamSeconds(const char* text) {
  int64_t ms = 0;
  int digits = 0, decimals = -1;
  for (const char* c = text; *c != '\0'; c++) {
    // A point counts once and only after a digit. In ".5" or "1.2.3" the offending point falls
    // through to the digit test below and is refused.
    if (*c == '.' && decimals < 0 && digits > 0) {
      decimals = 0;
      continue;
    }
    // With three decimals taken, a fourth digit is refused rather than rounded.
    if (*c < '0' || *c > '9' || decimals == 3) return -1;
    ms = ms * 10 + (*c - '0');
    digits += 1;
    if (decimals >= 0) decimals += 1;
    // Leading zeros count here too. The cap keeps the value below 10^13 on refusal and below 10^12
    // otherwise, so scaling by 1000 cannot overflow.
    if (digits > 12) return -1;
  }
  // Refuses an empty text and a point with nothing after it, such as "2.".
  if (digits == 0 || decimals == 0) return -1;
  // Scales by the decimals not written: "1.25" has left 125 with two decimals, so one step gives
  // 1250; "2" takes three steps to 2000.
  for (int d = decimals < 0 ? 0 : decimals; d < 3; d++) ms *= 10;
  return ms > 0 && ms <= SEAM_MAX_MS ? ms : -1;
}

// The option names, limits and exit codes here are plain text, so a change to the parsing or to
// EXIT_CODE_USAGE has to be repeated by hand.
const char kUsage[] =
    "Usage: tamsurel [OPTION]... [FILE]...\n"
    "Plays a section of a sound file over and over and shows ten spectrum bars of the sound at the\n"
    "play position. Each FILE is opened in turn as if it had been dropped on the window; more files\n"
    "can be dropped on the window at any time.\n"
    "\n"
    "The section comes from the file \"" LOOP_SECTION_FILE_NAME
    "\" in the working directory\n"
    "(the directory tamsurel was started in; from the desktop menu, your home directory): six whole\n"
    "numbers separated by spaces, tabs or line breaks, the loop start and the loop end, each as\n"
    "minutes, seconds and milliseconds; a line \"frames START END\" after them gives the loop to the\n"
    "frame while it lies inside those milliseconds (tamsurel-loop --help says more). It is read again\n"
    "on every displayed frame. Until one has been read the section is 0 to 0, and the first moment\n"
    "of the sound repeats.\n"
    "\n"
    "Keys:\n"
    "  any key, mouse button or joypad button        start; pause; resume\n"
    "  Shift, while paused                           restart from the loop start\n"
    "  mouse wheel                                   volume, 0 to 100 percent\n"
    "  Escape while playing, or closing the window   quit\n"
    "A key held down acts again on every displayed frame until it is let go, unless --press-once.\n"
    "\n"
    "Options:\n"
    "  -h, --help        print this help and exit\n"
    "      --version     print the version and exit\n"
    "      --press-once  each press of a key, mouse button or joypad button acts once, however\n"
    "                    long it is held (Escape still quits)\n"
    "      --seam SECONDS\n"
    "                    play only the SECONDS before the loop end and the SECONDS after the loop\n"
    "                    start (such as 2 or 0.5), so that the seam comes round every 2 x SECONDS;\n"
    "                    every start, and Shift, begins SECONDS before the end\n"
    "  --                end the options: every later argument is a FILE\n"
    "\n"
    "Exit status:\n"
    "  0    normal end, also after --help and --version\n"
    "  2    unknown option, or no good SECONDS after --seam\n"
    "  255  the window, the font or the drawing could not be started\n";

// Ends the program for a wrong command line: the line that says why, then the usage.
bool RefuseCommandLine(const std::string& why, int* exitCode) {
  fprintf(stderr, "Tamsurel: %s\n%s", why.c_str(), kUsage);
  *exitCode = EXIT_CODE_USAGE;
  // The constant true lets the caller return this call directly as its own "end now" answer.
  return true;
}

}  // namespace

// On false, *exitCode is left untouched.
bool AnswerCommandLineOptions(int argc, const char* const* argv, PlayerOptions* options, int* exitCode) {
  *options = PlayerOptions{};
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    switch (ClassifyWord(argv[i], optionsEnded)) {
      case WORD_FILE: break;
      case WORD_END_OF_OPTIONS: optionsEnded = true; break;
      case WORD_HELP:
        fputs(kUsage, stdout);
        *exitCode = 0;
        return true;
      case WORD_VERSION:
        printf("tamsurel %s\n", TAMSUREL_VERSION);
        *exitCode = 0;
        return true;
      case WORD_PRESS_ONCE: options->PressOnce = true; break;
      case WORD_SEAM:
        // Tested before the index moves, so that argv[argc] is never parsed as a value.
        if (i + 1 == argc) return RefuseCommandLine("--seam needs SECONDS after it", exitCode);
        // The next word is the value whatever it looks like: "--seam --help" is refused, not
        // answered with help. A repeated --seam replaces the earlier value.
        options->SeamMs = ParseSeamSeconds(argv[++i]);
        // Zero never comes back from the parser, so a SeamMs of 0 keeps meaning that no seam was
        // asked for.
        if (options->SeamMs < 0)
          return RefuseCommandLine("--seam takes seconds above 0 and up to an hour, such as 2 or 0.5, not '" +
                                       EscapeControlCharacters(argv[i]) + "'",
                                   exitCode);
        break;
      case WORD_UNKNOWN:
        return RefuseCommandLine("unknown option '" + EscapeControlCharacters(argv[i]) + "'", exitCode);
    }
  }
  return false;
}

void QueueCommandLineFiles(int argc, const char* const* argv) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    CommandLineWord word = ClassifyWord(argv[i], optionsEnded);
    if (word == WORD_END_OF_OPTIONS) optionsEnded = true;
    // Steps over the seconds, which would otherwise be queued as a file; the next test then skips
    // this word by its kind.
    if (word == WORD_SEAM) i++;
    if (word != WORD_FILE || AddDroppedPath(argv[i]) == 0) continue;
    std::string name = EscapeControlCharacters(argv[i]);
    // Measures the raw argument, since escaping can lengthen the name. The capacity includes the
    // terminating null, hence >=.
    if (strlen(argv[i]) >= MEDIA_PATH_CAPACITY)
      fprintf(stderr, "Tamsurel: cannot queue '%s': the path is too long\n", name.c_str());
    else
      fprintf(stderr, "Tamsurel: cannot queue '%s': %d files are waiting already\n", name.c_str(),
              MEDIA_DROP_QUEUE_CAPACITY);
  }
}
