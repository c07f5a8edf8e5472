// The entry routine of tamsurel-loop: the command line read by the table, then one command.
#include <cmath>

#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/loop_options.h"
#include "tools/loop/commands/internal/seam_outputs.h"
#include "tools/loop/commands/loop_tool.h"
#include "tools/loop/finder/seam_measure.h"
#include "tools/loop/tags/loop_engines.h"

namespace {

// The seam command with what it is to write besides its report.
int RunSeam(const char* path, const LoopArguments* arguments) {
  // Without --seconds each side is 2 s, so SideMs is 2000.
  SeamOutputs outputs = {arguments->Values[LOOP_OPTION_RENDER], arguments->Values[LOOP_OPTION_PLOT],
                         std::llround(GetLoopSeconds(arguments, LOOP_OPTION_SECONDS, 2) * 1000),
                         arguments->Values[LOOP_OPTION_FORCE] != nullptr};
  // Looks at the option itself, because SideMs is set even when --seconds was not given.
  if (arguments->Values[LOOP_OPTION_SECONDS] != nullptr && outputs.RenderPath == nullptr &&
      outputs.PlotPath == nullptr)
    return ReportLoopUsage(LOOP_SEAM, "--seconds goes with --render or --plot");
  // The table lets 0 through, and 0.0004 s rounds to 0 ms, so the limit is applied after rounding.
  if (outputs.SideMs < 1) return ReportLoopUsage(LOOP_SEAM, "--seconds takes seconds above 0");
  return RunSeamCommand(path, GetLoopCount(arguments, LOOP_OPTION_WINDOW, SEAM_DEFAULT_WINDOW_MS), &outputs);
}

}  // namespace

int RunLoopTool(int argc, char** argv) {
  int exitCode = LOOP_EXIT_SUCCESS;
  // Must come before parsing, which would refuse a lone --help as an unknown subcommand.
  if (AnswerLoopToolQuestion(argc, argv, &exitCode)) return exitCode;
  LoopArguments arguments;
  // The parser has already printed the reason.
  if (ParseLoopArguments(argc - 1, argv + 1, &arguments) != 0) return LOOP_EXIT_USAGE;
  // Parsing fails without a FILE, so the first one exists. Only find goes on to read the whole
  // list.
  const char* path = arguments.Files[0];
  switch (arguments.Command) {
    case LOOP_SHOW: return RunShowCommand(path);
    case LOOP_IMPORT: return RunImportCommand(path);
    case LOOP_SEAM: return RunSeam(path, &arguments);
    case LOOP_FIND: return RunFindCommand(&arguments);
    // Export continues below the switch; the parser never yields LOOP_COMMAND_COUNT.
    case LOOP_EXPORT:
    case LOOP_COMMAND_COUNT: break;
  }
  const char* engineName = arguments.Values[LOOP_OPTION_FOR];
  // The table only checks that ENGINE is not empty; whether it exists is settled here.
  const LoopEngine* engine = FindLoopEngine(engineName != nullptr ? engineName : "generic");
  if (engine == nullptr) return ReportLoopUsage(LOOP_EXPORT, "unknown ENGINE");
  return RunExportCommand(path, arguments.Values[LOOP_OPTION_OUT],
                          arguments.Values[LOOP_OPTION_FORCE] != nullptr, engine);
}
