// The command line of tamsurel-loop: a subcommand, the sound file, and for export its copy.
#include <cstdlib>
#include <cstring>

#include "tools/loop/commands/loop_tool.h"

#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/finder/seam_measure.h"
#include "tools/loop/tags/loop_engines.h"

namespace {

int ReportUsage(const char* problem) {
  return ReportLoopFailure(
      LOOP_EXIT_USAGE,
      "%s; usage: tamsurel-loop show|import FILE, tamsurel-loop seam FILE [--window MS], "
      "tamsurel-loop export FILE -o OUT [--for ENGINE] [--force], " LOOP_FIND_USAGE,
      problem);
}

}  // namespace

int RunLoopTool(int argc, char** argv) {
  int exitCode = LOOP_EXIT_SUCCESS;
  if (AnswerLoopToolQuestion(argc, argv, &exitCode)) return exitCode;
  if (argc < 2) return ReportUsage("no subcommand");
  const char* command = argv[1];
  if (strcmp(command, "find") == 0) return RunFindCommand(argc - 2, argv + 2);
  const char* path = nullptr;
  const char* outPath = nullptr;
  bool force = false;
  const char* engineName = nullptr;
  bool exporting = strcmp(command, "export") == 0;
  bool seaming = strcmp(command, "seam") == 0;
  long windowMs = SEAM_DEFAULT_WINDOW_MS;
  for (int i = 2; i < argc; i++) {
    if (exporting && strcmp(argv[i], "-o") == 0 && i + 1 < argc && outPath == nullptr) outPath = argv[++i];
    else if (exporting && strcmp(argv[i], "--force") == 0) force = true;
    else if (exporting && strcmp(argv[i], "--for") == 0 && i + 1 < argc && engineName == nullptr)
      engineName = argv[++i];
    else if (seaming && strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
      char* end = nullptr;
      windowMs = strtol(argv[++i], &end, 10);
      if (*end != '\0' || windowMs < 1 || windowMs > 1000)
        return ReportUsage("--window takes milliseconds from 1 to 1000");
    } else if (path == nullptr && argv[i][0] != '\0' && (argv[i][0] != '-' || argv[i][1] == '\0'))
      path = argv[i];
    else return ReportUsage("unexpected argument");
  }
  if (path == nullptr) return ReportUsage("no FILE");
  if (strcmp(command, "show") == 0) return RunShowCommand(path);
  if (strcmp(command, "import") == 0) return RunImportCommand(path);
  if (seaming) return RunSeamCommand(path, windowMs);
  if (!exporting) return ReportUsage("unknown subcommand");
  if (outPath == nullptr || outPath[0] == '\0') return ReportUsage("export needs -o OUT");
  const LoopEngine* engine = FindLoopEngine(engineName != nullptr ? engineName : "generic");
  if (engine == nullptr) return ReportUsage("unknown ENGINE");
  return RunExportCommand(path, outPath, force, engine);
}
