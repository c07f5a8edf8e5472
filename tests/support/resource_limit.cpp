// Resource limits beyond what is in use, read from /proc/self/status.
#include "tests/support/resource_limit.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

// Finds the usage line in the process status, scales its kilobyte figure to bytes and sets the
// soft limit roomBytes above it: 2000 kB and 4096 give 2052096.
bool LimitBeyondUse(int resource, const char* usageField, int64_t roomBytes) {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  long long usedKb = -1;
  size_t fieldBytes = strlen(usageField);
  while (status != nullptr && fgets(line, sizeof line, status) != nullptr)
    if (strncmp(line, usageField, fieldBytes) == 0) sscanf(line + fieldBytes, "%lld", &usedKb);
  if (status != nullptr) fclose(status);
  // Still -1 when no line carried the field.
  if (usedKb < 0) return false;
  struct rlimit limit = {static_cast<rlim_t>(usedKb * 1024 + roomBytes), RLIM_INFINITY};
  return setrlimit(resource, &limit) == 0;
}
