// Runs a piece of work in a child process under a seccomp filter that lets it open no file
// but one path string, make no socket and start no program; the parent learns what the work
// returned, or which system call the filter caught, or that it ran out of time.
#pragma once

#include <cstdint>
#include <functional>

struct SandboxOutcome {
  bool Finished;  // the work returned in time, with Result
  int64_t Result;
  int ForbiddenCall;  // the system call number caught, or -1
  bool TimedOut;
  bool Unavailable;  // the filter could not be installed (a kernel or container without seccomp)
};

// Only an open whose path is `allowedPath` itself (the same address, not an equal string) is
// let through. The filter is installed in the child right before `work`, after the sanitizers'
// own start-up; `seconds` bounds the child so a hang shows as TimedOut.
SandboxOutcome RunInSandbox(const char* allowedPath, const std::function<int64_t()>& work,
                            unsigned seconds = 5);
