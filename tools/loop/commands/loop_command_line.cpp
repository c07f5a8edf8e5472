// The entry routine of tamsurel-loop: the command line read by the table, then one command.
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/loop_options.h"
#include "tools/loop/commands/loop_tool.h"
#include "tools/loop/finder/seam_measure.h"
#include "tools/loop/tags/loop_engines.h"

int RunLoopTool(int argc, char** argv) {
  int exitCode = LOOP_EXIT_SUCCESS;
  if (AnswerLoopToolQuestion(argc, argv, &exitCode)) return exitCode;
  LoopArguments arguments;
  if (ParseLoopArguments(argc - 1, argv + 1, &arguments) != 0) return LOOP_EXIT_USAGE;
  const char* path = arguments.Files[0];
  switch (arguments.Command) {
    case LOOP_SHOW: return RunShowCommand(path);
    case LOOP_IMPORT: return RunImportCommand(path);
    case LOOP_SEAM:
      return RunSeamCommand(path, GetLoopCount(&arguments, LOOP_OPTION_WINDOW, SEAM_DEFAULT_WINDOW_MS));
    case LOOP_FIND: return RunFindCommand(&arguments);
    case LOOP_EXPORT:
    case LOOP_COMMAND_COUNT: break;
  }
  const char* engineName = arguments.Values[LOOP_OPTION_FOR];
  const LoopEngine* engine = FindLoopEngine(engineName != nullptr ? engineName : "generic");
  if (engine == nullptr) return ReportLoopUsage(LOOP_EXPORT, "unknown ENGINE");
  return RunExportCommand(path, arguments.Values[LOOP_OPTION_OUT],
                          arguments.Values[LOOP_OPTION_FORCE] != nullptr, engine);
}
