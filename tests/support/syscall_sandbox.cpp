// The sandbox of syscall_sandbox.h: fork, a SIGSYS handler that reports the caught call
// through a pipe, and a libseccomp filter that traps the calls that reach past a file.
#include "tests/support/syscall_sandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Runs a piece of work in a forked child under a system call filter and tells the parent how it
// ended. The child sets its SIGSYS handler, the time limit and then the filter before it calls the
// work. A SandboxReport comes back through a pipe, written after the work or by the handler, and
// these exit codes tell the parent which of the two it was, or that the sandbox could not be set
// up.
enum { SANDBOX_FORBIDDEN_EXIT = 97, SANDBOX_REPORT_EXIT = 98, SANDBOX_UNAVAILABLE_EXIT = 99 };

struct SandboxReport {
  int64_t Result;
  int32_t ForbiddenCall;
};

// A signal handler gets no argument of the caller's, so the pipe's descriptor is kept here; only
// the child sets it.
int gReportFd = -1;

void ReportForbiddenCall(int, siginfo_t* info, void*) {
  SandboxReport report = {0, info->si_syscall};
  // write and _exit may be called from a signal handler, and leaving here means the work never
  // resumes after a trapped call.
  if (write(gReportFd, &report, sizeof report) != sizeof report) _exit(SANDBOX_REPORT_EXIT);
  _exit(SANDBOX_FORBIDDEN_EXIT);
}

// Every way to open a file by name or handle, to reach the network, or to run a program.
int InstallSandboxFilter(const char* allowedPath) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) return -1;
  // The filter sees the argument's address, not its text: the work must pass this very pointer to
  // openat, as an equal string elsewhere in memory is trapped.
  int result = seccomp_rule_add(filter, SCMP_ACT_TRAP, SCMP_SYS(openat), 1,
                                SCMP_A1(SCMP_CMP_NE, scmp_datum_t(allowedPath)));
  const int trapped[] = {SCMP_SYS(open),   SCMP_SYS(creat),   SCMP_SYS(openat2), SCMP_SYS(open_by_handle_at),
                         SCMP_SYS(socket), SCMP_SYS(connect), SCMP_SYS(bind),    SCMP_SYS(listen),
                         SCMP_SYS(execve), SCMP_SYS(execveat)};
  for (int call : trapped)
    if (result == 0 && call >= 0) result = seccomp_rule_add(filter, SCMP_ACT_TRAP, call, 0);
  if (result == 0) result = seccomp_load(filter);
  seccomp_release(filter);
  return result;
}

[[noreturn]] void RunSandboxChild(int reportFd, const char* allowedPath, const std::function<int64_t()>& work,
                                  unsigned seconds) {
  gReportFd = reportFd;
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction action = {};
  action.sa_sigaction = ReportForbiddenCall;
  action.sa_flags = SA_SIGINFO;
  // Without no_new_privs the kernel refuses a filter from an unprivileged process.
  if (sigaction(SIGSYS, &action, nullptr) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    _exit(SANDBOX_UNAVAILABLE_EXIT);
  // SIGALRM is left to end the child, which the parent reports as TimedOut.
  alarm(seconds);
  if (InstallSandboxFilter(allowedPath) != 0) _exit(SANDBOX_UNAVAILABLE_EXIT);
  SandboxReport report = {work(), -1};
  _exit(write(reportFd, &report, sizeof report) == sizeof report ? 0 : SANDBOX_REPORT_EXIT);
}

}  // namespace

SandboxOutcome RunInSandbox(const char* allowedPath, const std::function<int64_t()>& work, unsigned seconds) {
  SandboxOutcome outcome = {false, -1, -1, false, false};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return outcome;
  // Buffered output is flushed before the fork, or the child would hold a second copy of it.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) RunSandboxChild(fds[1], allowedPath, work, seconds);
  // With the parent's write end closed, the read below ends even when the child dies without a
  // report.
  close(fds[1]);
  SandboxReport report = {};
  ssize_t got = child > 0 ? read(fds[0], &report, sizeof report) : -1;
  close(fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return outcome;
  bool reported = got == static_cast<ssize_t>(sizeof report) && WIFEXITED(status);
  outcome.Finished = reported && WEXITSTATUS(status) == 0;
  if (outcome.Finished) outcome.Result = report.Result;
  if (reported && WEXITSTATUS(status) == SANDBOX_FORBIDDEN_EXIT) outcome.ForbiddenCall = report.ForbiddenCall;
  outcome.TimedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  outcome.Unavailable = WIFEXITED(status) && WEXITSTATUS(status) == SANDBOX_UNAVAILABLE_EXIT;
  return outcome;
}
