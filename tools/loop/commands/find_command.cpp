// `find`: the loops of one or more files, ranked and refined to the frame, as a table or JSON;
// `--apply K` writes candidate K to the loop file, where a running player picks it up. One file
// is analysed here on every core; several go each to a process of its own.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "tools/loop/commands/internal/find_output.h"
#include "tools/loop/commands/internal/find_processes.h"
#include "tools/loop/commands/internal/find_progress.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/files/atomic_file.h"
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

int ReportFindUsage(const char* problem) {
  return ReportLoopFailure(LOOP_EXIT_USAGE, "%s; usage: " LOOP_FIND_USAGE, problem);
}

bool ParseCount(const char* text, long least, long most, long* value) {
  char* end = nullptr;
  errno = 0;
  *value = strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && *value >= least && *value <= most;
}

bool ParseSeconds(const char* text, double* value) {
  char* end = nullptr;
  *value = strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*value) && *value >= 0 && *value < 1e7;
}

// m:ss.mmm, or plain seconds, into milliseconds.
bool ParseTime(const char* text, const char* stop, int64_t* ms) {
  std::string part(text, static_cast<size_t>(stop - text));
  size_t colon = part.find(':');
  long minutes = 0;
  const char* seconds = part.c_str();
  if (colon != std::string::npos) {
    std::string head = part.substr(0, colon);
    if (!ParseCount(head.c_str(), 0, 100000, &minutes)) return false;
    seconds += colon + 1;
  }
  double value = 0;
  if (!ParseSeconds(seconds, &value) || (colon != std::string::npos && value >= 60)) return false;
  *ms = static_cast<int64_t>(minutes) * 60000 + llround(value * 1000);
  return true;
}

bool ParseNear(const char* text, FindOptions* options) {
  const char* dash = strchr(text, '-');
  const char* stop = dash != nullptr ? dash : text + strlen(text);
  options->NearEndMs = -1;
  if (!ParseTime(text, stop, &options->NearStartMs)) return false;
  if (dash != nullptr && (!ParseTime(dash + 1, dash + 1 + strlen(dash + 1), &options->NearEndMs) ||
                          options->NearEndMs <= options->NearStartMs))
    return false;
  options->Near = true;
  return true;
}

// Parses the arguments after `find`: 0, or the usage status after saying why.
int ParseFindArguments(int count, char** arguments, FindOptions* options, std::vector<const char*>* paths,
                       std::vector<const char*>* others) {
  *options = FindOptions{FIND_DEFAULT_TOP, -1, -1, false, 0, -1, SEAM_DEFAULT_WINDOW_MS, false, 0};
  for (int i = 0; i < count; i++) {
    const char* a = arguments[i];
    const char* value = i + 1 < count ? arguments[i + 1] : nullptr;
    long number = 0;
    bool valued = true;
    if (strcmp(a, "--json") == 0) {
      options->Json = true;
      valued = false;
    } else if (value == nullptr && strncmp(a, "--", 2) == 0)
      return ReportFindUsage("an option without its value");
    else if (strcmp(a, "--top") == 0) {
      if (!ParseCount(value, 1, 1000, &number)) return ReportFindUsage("--top takes a count from 1 to 1000");
      options->Top = static_cast<int>(number);
    } else if (strcmp(a, "--apply") == 0) {
      if (!ParseCount(value, 1, 1000, &number)) return ReportFindUsage("--apply takes a candidate's rank");
      options->Apply = static_cast<int>(number);
    } else if (strcmp(a, "--window") == 0) {
      if (!ParseCount(value, 1, 1000, &number))
        return ReportFindUsage("--window takes milliseconds from 1 to 1000");
      options->WindowMs = number;
    } else if (strcmp(a, "--min-length") == 0) {
      if (!ParseSeconds(value, &options->MinLengthSeconds))
        return ReportFindUsage("--min-length takes seconds");
    } else if (strcmp(a, "--max-length") == 0) {
      if (!ParseSeconds(value, &options->MaxLengthSeconds) || options->MaxLengthSeconds <= 0)
        return ReportFindUsage("--max-length takes seconds");
    } else if (strcmp(a, "--near") == 0) {
      if (!ParseNear(value, options)) return ReportFindUsage("--near takes M:SS.mmm or M:SS.mmm-M:SS.mmm");
    } else if (a[0] != '\0' && (a[0] != '-' || a[1] == '\0')) {
      paths->push_back(a);
      continue;
    } else return ReportFindUsage("unexpected argument");
    others->push_back(a);
    if (valued) others->push_back(arguments[++i]);
  }
  if (paths->empty()) return ReportFindUsage("no FILE");
  if (options->Apply > 0 && paths->size() > 1) return ReportFindUsage("--apply takes one FILE");
  if (options->MaxLengthSeconds >= 0 && options->MinLengthSeconds > options->MaxLengthSeconds)
    return ReportFindUsage("--min-length is above --max-length");
  return 0;
}

// Writes candidate K of the run to the loop file: the status.
int ApplyCandidate(const FindRun* run, int rank, bool json) {
  if (rank > static_cast<int>(run->Candidates.size()))
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: no candidate %d, only %zu", run->Path, rank,
                             run->Candidates.size());
  const LoopCandidate& c = run->Candidates[static_cast<size_t>(rank - 1)];
  if (run->Sound.Played.TotalMs >= INT32_MAX)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: longer than the loop file's milliseconds can reach",
                             run->Path);
  char text[160];
  int length =
      FormatLoopSectionText(c.StartFrame, c.EndFrame, run->Sound.Store->SampleRate, text, sizeof text);
  bool replacing = access(LOOP_SECTION_FILE_NAME, F_OK) == 0;
  if (WriteFileAtomically(LOOP_SECTION_FILE_NAME, text, static_cast<size_t>(length),
                          LOOP_SECTION_FILE_NAME ".bak") != 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "\"%s\" cannot be written here", LOOP_SECTION_FILE_NAME);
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
  int threads = CountFindThreadsWithRoom(run->Sound.Store, CountFindThreads(), &refusal);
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

int RunFindCommand(int count, char** arguments) {
  FindOptions options;
  std::vector<const char*> paths, others;
  if (ParseFindArguments(count, arguments, &options, &paths, &others) != 0) return LOOP_EXIT_USAGE;
  StartFindProgress();
  int status = LOOP_EXIT_SUCCESS;
  if (paths.size() > 1) {
    status = RunFindProcesses(paths, others, options.Json);
  } else {
    FindRun run;
    run.Path = paths[0];
    SetFindProgress("%s: reading", run.Path);
    if (LoadLoopSound(run.Path, false, &run.Sound) != 0) {
      status = LOOP_EXIT_NOT_READ;
    } else {
      SetFindProgress("%s: finding loops", run.Path);
      status = FindAndPrint(&run, &options);
      ReleaseLoopSound(&run.Sound);
    }
  }
  StopFindProgress();
  return status;
}
