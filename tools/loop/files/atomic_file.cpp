// Temporary files beside their destination, unnamed where the file system allows, put into
// place whole.
#include "tools/loop/files/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t wrote = write(fd, at, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += wrote;
    count -= static_cast<size_t>(wrote);
  }
  return true;
}

// Keeps the file at `path` as `backup`: a second name for it where the file system allows
// one, else a copy. 0, or -1; a missing file needs no backup.
int KeepBackup(const std::string& path, const std::string& backup) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : -1;
  if (!S_ISREG(info.st_mode)) return 0;
  if (unlink(backup.c_str()) != 0 && errno != ENOENT) return -1;
  if (link(path.c_str(), backup.c_str()) == 0) return 0;
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  std::vector<char> bytes;
  char chunk[65536];
  ssize_t got;
  while ((got = read(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  close(in);
  return got < 0 ? -1 : WriteFileAtomically(backup, bytes.data(), bytes.size(), "");
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An unnamed file in the directory of `path`, reachable through /proc while it is open: its
// descriptor, or -1 where the file system or the system cannot make one.
int CreateUnnamedBeside(const std::string& path, std::string* procPath) {
  // Readable too: the tag editors read back what they rewrite.
  int fd = open(DirectoryOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  *procPath = "/proc/self/fd/" + std::to_string(fd);
  if (access(procPath->c_str(), F_OK) == 0) return fd;
  close(fd);
  return -1;
}

// A name beside `path` that nothing has, and the temporary file under it.
int CreateNamedBeside(const std::string& path, std::string* name) {
  std::vector<char> pattern(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The file gets the permissions that a plain new file of the user's would get.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    close(fd);
    unlink(pattern.data());
    return -1;
  }
  *name = pattern.data();
  return fd;
}

// Links the unnamed file to `path`, which must not exist: 0, or -1.
int LinkUnnamed(const TemporaryFile& temporary, const std::string& path) {
  return linkat(AT_FDCWD, temporary.Path.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

// Links the unnamed file to `path`, replacing what is there: through a fresh name beside it,
// renamed over it, so that no reader sees `path` missing.
int LinkUnnamedOver(const TemporaryFile& temporary, const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    if (LinkUnnamed(temporary, name) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (rename(name.c_str(), path.c_str()) == 0) return 0;
    int reason = errno;
    unlink(name.c_str());
    errno = reason;
    return -1;
  }
  errno = EEXIST;
  return -1;
}

// Where a write to `path` goes: `path` itself, or the file a symbolic link there leads to.
// 0, or -1 with errno set (ENOENT for a link to nothing).
int ResolveWrittenPath(const std::string& path, std::string* written) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    *written = path;
    return 0;
  }
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return -1;
  *written = resolved;
  return 0;
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, TemporaryFile* temporary) {
  *temporary = TemporaryFile();
  temporary->Fd = CreateUnnamedBeside(path, &temporary->Path);
  temporary->Unnamed = temporary->Fd >= 0;
  if (!temporary->Unnamed) temporary->Fd = CreateNamedBeside(path, &temporary->Path);
  return temporary->Fd >= 0 ? 0 : -1;
}

int PlaceTemporary(TemporaryFile* temporary, const std::string& path, bool replace) {
  int placed;
  if (temporary->Unnamed)
    placed = replace ? LinkUnnamedOver(*temporary, path) : LinkUnnamed(*temporary, path);
  else
    placed = replace ? rename(temporary->Path.c_str(), path.c_str())
                     : renameat2(AT_FDCWD, temporary->Path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  int reason = errno;
  if (placed == 0) temporary->Path.clear();  // the file is in place: nothing to remove
  DiscardTemporary(temporary);
  errno = reason;
  return placed == 0 ? 0 : -1;
}

void DiscardTemporary(TemporaryFile* temporary) {
  if (temporary->Fd >= 0) close(temporary->Fd);
  if (!temporary->Unnamed && !temporary->Path.empty()) unlink(temporary->Path.c_str());
  *temporary = TemporaryFile();
}

int WriteNewFile(const std::string& path, const void* bytes, size_t count, bool replace) {
  TemporaryFile temporary;
  if (CreateTemporaryBeside(path, &temporary) != 0) return -1;
  if (!WriteAll(temporary.Fd, bytes, count) || fsync(temporary.Fd) != 0) {
    int reason = errno;
    DiscardTemporary(&temporary);
    errno = reason;
    return -1;
  }
  return PlaceTemporary(&temporary, path, replace);
}

int WriteFileAtomically(const std::string& path, const void* bytes, size_t count, const std::string& backup) {
  std::string written;
  if (ResolveWrittenPath(path, &written) != 0) return -1;
  TemporaryFile temporary;
  if (CreateTemporaryBeside(written, &temporary) != 0) return -1;
  bool stored = WriteAll(temporary.Fd, bytes, count) && fsync(temporary.Fd) == 0;
  if (!stored || (!backup.empty() && KeepBackup(written, backup) != 0)) {
    DiscardTemporary(&temporary);
    return -1;
  }
  return PlaceTemporary(&temporary, written, true);
}
