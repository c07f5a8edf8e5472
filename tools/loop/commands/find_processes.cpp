// find over several files: each file in a process of this program of its own, pinned to one of
// the cores this process may use, one a core at once, so that reading and analysing run side by
// side on every core (the store reads one file at a time in a process). Each one's output, and
// its messages, are printed in the order the files were given.
#include "tools/loop/commands/internal/find_processes.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/message_text.h"
#include "tools/loop/commands/internal/find_output.h"
#include "tools/loop/commands/internal/find_progress.h"
#include "tools/loop/commands/internal/loop_commands.h"

namespace {

struct FileProcess {
  pid_t Pid;
  int Out;  // unnamed files holding what the process printed
  int Err;
  int Core;
  int Status;  // its exit status once it has ended, -1 before
};

// Everything written to `descriptor`, from its start.
std::string ReadWhole(int descriptor) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  lseek(descriptor, 0, SEEK_SET);
  while ((got = read(descriptor, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  return text;
}

// Starts find on `path` alone with `options`, pinned to `core`: 0, or -1.
int StartFileProcess(const char* path, const std::vector<const char*>& options, int core,
                     FileProcess* process) {
  process->Out = memfd_create("find-out", MFD_CLOEXEC);
  process->Err = memfd_create("find-err", MFD_CLOEXEC);
  process->Core = core;
  process->Status = -1;
  std::vector<char*> argv = {const_cast<char*>("tamsurel-loop"), const_cast<char*>("find")};
  for (const char* option : options) argv.push_back(const_cast<char*>(option));
  argv.push_back(const_cast<char*>("--"));
  argv.push_back(const_cast<char*>(path));
  argv.push_back(nullptr);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  process->Pid = process->Out < 0 || process->Err < 0 ? -1 : fork();
  if (process->Pid == 0) {
    // Only calls safe between fork and exec from here on.
    sched_setaffinity(0, sizeof one, &one);
    if (dup2(process->Out, STDOUT_FILENO) >= 0 && dup2(process->Err, STDERR_FILENO) >= 0)
      execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  return process->Pid > 0 ? 0 : -1;
}

// Prints what the process for `path` printed, as the output of several files: its status.
int PrintFileProcess(const char* path, bool json, FileProcess* process) {
  std::string out = ReadWhole(process->Out), err = ReadWhole(process->Err);
  close(process->Out);
  close(process->Err);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  if (json && !out.empty())
    printf("{\"file\":%s,\"candidates\":%s}\n", QuoteJsonText(path).c_str(), out.c_str());
  else if (json) printf("{\"file\":%s,\"error\":\"cannot be read\"}\n", QuoteJsonText(path).c_str());
  else if (!out.empty()) printf("%s\n", out.c_str());
  fflush(stdout);
  fputs(err.c_str(), stderr);
  if (process->Status < 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: the analysis stopped before its end", path);
  return process->Status;
}

}  // namespace

int RunFindProcesses(const std::vector<const char*>& paths, const std::vector<const char*>& options,
                     bool json) {
  cpu_set_t allowed;
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    for (int core = 0; core < CPU_SETSIZE; core++)
      if (CPU_ISSET(core, &allowed)) cores.push_back(core);
  if (cores.empty()) cores.push_back(0);
  std::vector<FileProcess> processes(paths.size());
  std::vector<int> freeCores(cores.rbegin(), cores.rend());
  size_t started = 0, printed = 0, running = 0;
  int status = LOOP_EXIT_SUCCESS;
  fflush(stdout);
  fflush(stderr);
  while (printed < paths.size()) {
    while (running < cores.size() && started < paths.size()) {
      int core = freeCores.back();
      freeCores.pop_back();
      if (StartFileProcess(paths[started], options, core, &processes[started]) != 0) {
        // A process that cannot start leaves its file to report failed.
        processes[started].Pid = -1;
        freeCores.push_back(core);
      } else running++;
      started++;
    }
    // Prints every run in order that has ended.
    while (printed < started && processes[printed].Pid <= 0) {
      int fileStatus = PrintFileProcess(paths[printed], json, &processes[printed]);
      if (fileStatus != LOOP_EXIT_SUCCESS) status = fileStatus;
      printed++;
      SetFindProgress("%zu of %zu files done", printed, paths.size());
    }
    if (running == 0) continue;
    int wait = 0;
    pid_t ended = waitpid(-1, &wait, 0);
    if (ended < 0) break;
    for (FileProcess& p : processes)
      if (p.Pid == ended) {
        p.Pid = 0;
        p.Status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        freeCores.push_back(p.Core);
        running--;
      }
  }
  return status;
}
