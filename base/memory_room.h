// How much memory this process can still take, by the kind of memory a limit counts, and what
// a further thread takes of it: read as the loader reads them before a load and the loop
// finder before it shares out its work.
#pragma once

#include <cstdint>

// What is left (INT64_MAX where nothing bounds it): address space, what RLIMIT_AS and
// RLIMIT_DATA leave beyond what is in use; and memory to make resident, MemAvailable and what
// the memory limit of the process's cgroup and of each one above it leave (inactive file pages
// counted as free), less 256 MiB.
struct MemoryRoom {
  int64_t AddressSpace;
  int64_t Resident;
};
MemoryRoom ReadMemoryRoom(void);

// Where the room is read from: the system's files, or a test's laid out as they are.
struct MemoryRoomFiles {
  const char* MemInfo;     // /proc/meminfo
  const char* Status;      // /proc/self/status
  const char* Cgroup;      // /proc/self/cgroup
  const char* CgroupRoot;  // where the cgroup file system is mounted
};
MemoryRoom ReadMemoryRoomFrom(const MemoryRoomFiles* files);

// The address space a further thread of this process takes: its stack, its malloc arena and
// what its work holds.
int64_t GetThreadAddressSpace(void);
