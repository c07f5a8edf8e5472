// The memory this process can still take, as the machine, the process's resource limits and
// its cgroups leave it, read from /proc and the cgroup file system; and what a thread takes.
#include "base/memory_room.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Left to the rest of the program and the desktop, so a load that fits does not push the
// machine into swapping or its cgroup into reclaim.
constexpr int64_t kMemoryHeadroom = static_cast<int64_t>(256) << 20;
// A cgroup limit at or past this is none (version 1 writes one just under 2^63).
constexpr int64_t kNoLimit = static_cast<int64_t>(1) << 62;
// What a further thread takes beside its stack: the malloc arena it is given (64 MiB of
// address space reserved, little of it touched) and the work it holds. Measured for the
// loader's decoding threads on 60-minute files: 66 to 72 MiB, whatever the format.
constexpr int64_t kThreadAddressSpace = static_cast<int64_t>(72) << 20;

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }

// The number after `key` on the first line of `path` that starts with it, or -1.
int64_t ReadField(const std::string& path, const char* key) {
  FILE* file = fopen(path.c_str(), "re");
  if (file == nullptr) return -1;
  char line[256];
  int64_t value = -1;
  size_t keyLength = strlen(key);
  while (value < 0 && fgets(line, sizeof line, file) != nullptr)
    if (strncmp(line, key, keyLength) == 0 && sscanf(line + keyLength, "%" SCNd64, &value) != 1) value = -1;
  fclose(file);
  return value;
}

// What a resource limit leaves beyond `usedKilobytes`, or INT64_MAX when it is not set.
int64_t LeftUnderLimit(int resource, int64_t usedKilobytes) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<uint64_t>(INT64_MAX))
    return INT64_MAX;
  int64_t used = usedKilobytes > 0 ? usedKilobytes * 1024 : 0;
  return static_cast<int64_t>(limit.rlim_cur) > used ? static_cast<int64_t>(limit.rlim_cur) - used : 0;
}

int64_t LessHeadroom(int64_t bytes) { return bytes > kMemoryHeadroom ? bytes - kMemoryHeadroom : 0; }

// The file names of one cgroup version's memory controller.
struct CgroupFiles {
  const char* Limit;
  const char* Usage;
  const char* Reclaimable;  // the memory.stat line of file pages the kernel drops first
};
const CgroupFiles kCgroup2 = {"memory.max", "memory.current", "inactive_file "};
const CgroupFiles kCgroup1 = {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file "};

// What the cgroup at `directory` and each one above it up to `top` leave under their limits,
// inactive file pages counted as free; INT64_MAX when none is limited.
int64_t LeftInCgroupTree(std::string directory, const std::string& top, const CgroupFiles& files) {
  int64_t left = INT64_MAX;
  for (;;) {
    int64_t limit = ReadField(directory + "/" + files.Limit, "");
    if (limit >= 0 && limit < kNoLimit) {
      int64_t used = ReadField(directory + "/" + files.Usage, "");
      int64_t reclaimable = ReadField(directory + "/memory.stat", files.Reclaimable);
      if (used > 0 && reclaimable > 0) used = used > reclaimable ? used - reclaimable : 0;
      left = Smaller(left, limit > used ? limit - used : 0);
    }
    size_t slash = directory.rfind('/');
    if (directory.size() <= top.size() || slash == std::string::npos || slash < top.size()) return left;
    directory.resize(slash);
  }
}

// What the process's cgroups leave, by its /proc/self/cgroup: the unified hierarchy's line
// "0::PATH", or version 1's memory controller line "N:memory:PATH".
int64_t LeftInCgroups(const MemoryRoomFiles* files) {
  FILE* file = fopen(files->Cgroup, "re");
  if (file == nullptr) return INT64_MAX;
  char line[4096];
  int64_t left = INT64_MAX;
  std::string root = files->CgroupRoot;
  while (fgets(line, sizeof line, file) != nullptr) {
    line[strcspn(line, "\n")] = '\0';
    const char* path = nullptr;
    if (strncmp(line, "0::", 3) == 0) {
      path = line + 3;
      left = Smaller(left, LeftInCgroupTree(root + path, root, kCgroup2));
    } else if ((path = strstr(line, ":memory:")) != nullptr) {
      std::string top = root + "/memory";
      left = Smaller(left, LeftInCgroupTree(top + (path + 8), top, kCgroup1));
    }
  }
  fclose(file);
  return left;
}

}  // namespace

MemoryRoom ReadMemoryRoomFrom(const MemoryRoomFiles* files) {
  MemoryRoom room = {INT64_MAX, INT64_MAX};
  int64_t available = ReadField(files->MemInfo, "MemAvailable:");
  if (available >= 0) room.Resident = LessHeadroom(available * 1024);
  int64_t cgroup = LeftInCgroups(files);
  if (cgroup < INT64_MAX) room.Resident = Smaller(room.Resident, LessHeadroom(cgroup));
  room.AddressSpace = Smaller(LeftUnderLimit(RLIMIT_AS, ReadField(files->Status, "VmSize:")),
                              LeftUnderLimit(RLIMIT_DATA, ReadField(files->Status, "VmData:")));
  return room;
}

MemoryRoom ReadMemoryRoom(void) {
  const MemoryRoomFiles system = {"/proc/meminfo", "/proc/self/status", "/proc/self/cgroup",
                                  "/sys/fs/cgroup"};
  return ReadMemoryRoomFrom(&system);
}

int64_t GetThreadAddressSpace(void) {
  size_t stack = static_cast<size_t>(8) << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  return static_cast<int64_t>(stack) + kThreadAddressSpace;
}
