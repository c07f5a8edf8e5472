// `find`: the loops of one or more files, ranked and refined to the frame, as a table or JSON;
// `--apply K` writes candidate K to the loop file, where a running player picks it up. One file
// is analysed here on every core; several go each to a process of its own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/work_pool.h"
#include "tools/loop/commands/internal/find_output.h"
#include "tools/loop/commands/internal/find_processes.h"
#include "tools/loop/commands/internal/find_progress.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/loop_file_writer.h"
#include "tools/loop/commands/internal/loop_options.h"
#include "tools/loop/finder/find_memory.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

// One file's run: its sound, and what is printed for it once its turn comes.
struct FindRun {
  const char* Path;
  LoopSound Sound;
  bool Loaded;
  std::vector<LoopCandidate> Candidates;
  std::string Problem;
};

// The options of find from the command line; 0, or the usage status after saying why.
int ReadFindOptions(const LoopArguments* arguments, FindOptions* options) {
  *options = FindOptions{FIND_DEFAULT_TOP, -1, -1, false, 0, -1, SEAM_DEFAULT_WINDOW_MS, false, 0};
  options->Top = static_cast<int>(GetLoopCount(arguments, LOOP_OPTION_TOP, FIND_DEFAULT_TOP));
  options->Apply = static_cast<int>(GetLoopCount(arguments, LOOP_OPTION_APPLY, 0));
  options->WindowMs = GetLoopCount(arguments, LOOP_OPTION_WINDOW, SEAM_DEFAULT_WINDOW_MS);
  options->MinLengthSeconds = GetLoopSeconds(arguments, LOOP_OPTION_MIN_LENGTH, -1);
  options->MaxLengthSeconds = GetLoopSeconds(arguments, LOOP_OPTION_MAX_LENGTH, -1);
  options->Json = arguments->Values[LOOP_OPTION_JSON] != nullptr;
  const char* near = arguments->Values[LOOP_OPTION_NEAR];
  options->Near = near != nullptr && ParseLoopTimes(near, &options->NearStartMs, &options->NearEndMs);
  if (options->MaxLengthSeconds == 0) return ReportLoopUsage(LOOP_FIND, "--max-length takes seconds");
  if (options->Apply > 0 && arguments->Files.size() > 1)
    return ReportLoopUsage(LOOP_FIND, "--apply takes one FILE");
  if (options->MaxLengthSeconds >= 0 && options->MinLengthSeconds > options->MaxLengthSeconds)
    return ReportLoopUsage(LOOP_FIND, "--min-length is above --max-length");
  return 0;
}

// Writes candidate K of the run to the loop file: the status.
int ApplyCandidate(const FindRun* run, int rank, bool json) {
  if (rank > static_cast<int>(run->Candidates.size()))
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: no candidate %d, only %zu", run->Path, rank,
                             run->Candidates.size());
  const LoopCandidate& c = run->Candidates[static_cast<size_t>(rank - 1)];
  bool replacing = false;
  int status = WriteLoopFileFor(run->Path, &run->Sound, c.StartFrame, c.EndFrame, &replacing);
  if (status != LOOP_EXIT_SUCCESS) return status;
  char frames[128];
  FormatLoopFrames(c.StartFrame, c.EndFrame, run->Sound.Store->SampleRate, frames, sizeof frames);
  fprintf(json ? stderr : stdout, "candidate %d written to \"%s\"%s: the player loops %s\n", rank,
          LOOP_SECTION_FILE_NAME,
          replacing ? " (the old one kept as \"" LOOP_SECTION_FILE_NAME ".bak\")" : "", frames);
  return LOOP_EXIT_SUCCESS;
}

// Prints the run: the status it gives.
int PrintRun(FindRun* run, const FindOptions* options) {
  std::string out;
  const SampleStore* store = run->Sound.Store;
  if (options->Json) {
    FormatFindJson(store->SampleRate, run->Candidates, &out);
    out += "\n";
  } else if (!run->Candidates.empty()) {
    FormatFindTable(run->Path, store->SampleRate, store->FrameCount, run->Candidates, &out);
  }
  fputs(out.c_str(), stdout);
  if (!run->Problem.empty())
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s", run->Path, run->Problem.c_str());
  if (options->Apply > 0) return ApplyCandidate(run, options->Apply, options->Json);
  return LOOP_EXIT_SUCCESS;
}

// Under a limit on memory the run takes as many threads as the room holds; one that has no room
// for even one, or that runs short all the same, ends with one line rather than a crash.
int FindAndPrint(FindRun* run, const FindOptions* options) {
  std::string refusal;
  int threads = CountFindThreadsWithRoom(run->Sound.Store, CountUsableCores(), &refusal);
  if (threads == 0) {
    StopFindProgress();
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s", run->Path, refusal.c_str());
  }
  try {
    FindFeatures features;
    ComputeFindFeatures(run->Sound.Store, threads, &features);
    FindLoopCandidates(run->Sound.Store, &features, options, threads, &run->Candidates, &run->Problem);
  } catch (const std::bad_alloc&) {
    StopFindProgress();
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: out of memory while finding its loops", run->Path);
  }
  return PrintRun(run, options);
}

}  // namespace

int RunFindCommand(const LoopArguments* arguments) {
  FindOptions options;
  if (ReadFindOptions(arguments, &options) != 0) return LOOP_EXIT_USAGE;
  const std::vector<const char*>& paths = arguments->Files;
  StartFindProgress();
  int status = LOOP_EXIT_SUCCESS;
  if (paths.size() > 1) {
    status = RunFindProcesses(paths, arguments->Given, options.Json);
  } else {
    FindRun run;
    run.Path = paths[0];
    SetFindProgress("%s: reading", run.Path);
    if (LoadLoopSound(run.Path, false, &run.Sound) != 0) {
      status = LOOP_EXIT_NOT_READ;
    } else {
      if (options.Near) WarnStaleFramesPair(run.Path, &run.Sound.Played);
      SetFindProgress("%s: finding loops", run.Path);
      status = FindAndPrint(&run, &options);
      ReleaseLoopSound(&run.Sound);
    }
  }
  StopFindProgress();
  return status;
}
