// `find`: the loops of one or more files, ranked and refined to the frame, as a table or JSON;
// `--apply K` writes candidate K to the loop file, where a running player picks it up. One file
// is analysed here on every core; several go each to a process of its own. An Ogg Vorbis file
// is read by the store in stretches, where the seams are refined, and analysed from FFmpeg's
// decode of it, which takes less than half of vorbisfile's time.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <unistd.h>

#include "base/work_pool.h"
#include "spectrum/store/sample_stretches.h"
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
  SampleStretches* Stretches;  // where the store is read in stretches
  std::vector<LoopCandidate> Candidates;
  std::string Problem;
};

// The sound of the run, in stretches where the store can read it so, else loaded whole: 0, or
// -1 after saying why.
int OpenFindSound(FindRun* run) {
  run->Stretches = OpenSampleStretches(run->Path);
  if (run->Stretches == nullptr) return LoadLoopSound(run->Path, false, &run->Sound);
  run->Sound.Handle = -1;
  run->Sound.Store = GetStretchedStore(run->Stretches);
  run->Sound.Tags.Count = 0;
  ReadPlayedSection(run->Sound.Store->SampleRate, run->Sound.Store->FrameCount, &run->Sound.Played);
  return 0;
}

void CloseFindSound(FindRun* run) {
  if (run->Stretches != nullptr) CloseSampleStretches(run->Stretches);
  run->Stretches = nullptr;
  ReleaseLoopSound(&run->Sound);
}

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

// FFmpeg's decode of the stretched store's file mixed to one channel, for the features, as a
// store of float samples; none where FFmpeg cannot decode it as the store's packets say (the
// features are then taken from the store's own frames, decoded whole).
struct FindCopy {
  std::unique_ptr<float[]> Mix;
  SampleStore Store;
};

bool DecodeFindCopy(const FindRun* run, int threads, FindCopy* copy) {
  const SampleStore* store = run->Sound.Store;
  copy->Mix.reset(new float[static_cast<size_t>(store->FrameCount)]);
  copy->Store = {WAVE_FORMAT_TAG_FLOAT,
                 1,
                 store->SampleRate,
                 store->SampleRate * 4,
                 4,
                 32,
                 0,
                 store->FrameCount,
                 reinterpret_cast<const uint8_t*>(copy->Mix.get()),
                 nullptr};
  return DecodeStretchesWithFfmpeg(run->Stretches, threads, copy->Mix.get()) == 0;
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
    FindCopy copy;
    bool copied = run->Stretches != nullptr && DecodeFindCopy(run, threads, &copy);
    if (run->Stretches != nullptr && !copied) {
      CloseFindSound(run);
      if (LoadLoopSound(run->Path, false, &run->Sound) != 0) return LOOP_EXIT_NOT_READ;
    }
    ComputeFindFeatures(copied ? &copy.Store : run->Sound.Store, threads, &features);
    FindLoopCandidates(run->Sound.Store, &features, options, threads, &run->Candidates, &run->Problem);
  } catch (const std::bad_alloc&) {
    StopFindProgress();
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: out of memory while finding its loops", run->Path);
  } catch (const std::runtime_error& failure) {
    StopFindProgress();
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s", run->Path, failure.what());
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
    if (OpenFindSound(&run) != 0) {
      status = LOOP_EXIT_NOT_READ;
    } else {
      if (options.Near) WarnStaleFramesPair(run.Path, &run.Sound.Played);
      SetFindProgress("%s: finding loops", run.Path);
      status = FindAndPrint(&run, &options);
      CloseFindSound(&run);
    }
  }
  StopFindProgress();
  return status;
}
