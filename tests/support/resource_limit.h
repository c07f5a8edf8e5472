// Limits on this process for tests that run short of memory in a child of their own: a
// resource limit set just beyond what the process already uses.
#pragma once

#include <cstdint>

// Sets the soft limit of `resource` (RLIMIT_AS, RLIMIT_DATA) to `roomBytes` beyond what the
// /proc/self/status line `usageField` ("VmSize:", "VmData:") says is in use: true when set.
bool LimitBeyondUse(int resource, const char* usageField, int64_t roomBytes);
