// The answers of tamsurel-loop to --help and --version, on standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/loop/loop_file.h"
#include "tools/loop/commands/internal/loop_commands.h"

namespace {

const char kLoopUsage[] =
    "Usage: tamsurel-loop COMMAND FILE [OPTION]...\n"
    "Finds loop points, and carries them between the loop tags of a sound file and the player's\n"
    "loop file,\n"
    "\"" LOOP_SECTION_FILE_NAME
    "\" in the working directory.\n"
    "\n"
    "Commands:\n"
    "  show FILE           the loop tags, the player's section, and the loop each engine plays\n"
    "  import FILE         write the loop file from the tags (the old one kept as .bak)\n"
    "  export FILE -o OUT  write OUT: FILE with the player's section as loop tags\n"
    "  seam FILE           the section's seam against the file's own continuation, and a better end\n"
    "  find FILE...        the loops of each FILE, ranked, exact to the frame\n"
    "\n"
    "Options:\n"
    "  -o OUT              export: the file to write\n"
    "  --for ENGINE        export: the loop tags as ENGINE reads them: rpgmaker, mkxp, sdl,\n"
    "                      vgmstream, godot, zdoom, xash, or generic (the default)\n"
    "  --force             export: replace an existing OUT\n"
    "  --window MS         seam, find: how far either side a loop end is refined (50)\n"
    "  --top N             find: how many candidates to list for each FILE (5)\n"
    "  --min-length SECS   find: the shortest loop (20 % of the file, and 2 s)\n"
    "  --max-length SECS   find: the longest loop (the whole file)\n"
    "  --near TIMES        find: only within 2 s of a start (M:SS.mmm) or a start and end (two, by a dash)\n"
    "  --json              find: JSON for scripts in place of the table\n"
    "  --apply K           find: write candidate K to the loop file (the old one kept as .bak)\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  success, also after --help and --version\n"
    "  1  FILE has no loop tags or no loop worth offering, or a file cannot be read or written\n"
    "  2  a wrong command line, or an OUT that exists without --force\n";

}  // namespace

bool AnswerLoopToolQuestion(int argc, char** argv, int* exitCode) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(kLoopUsage, stdout);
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
