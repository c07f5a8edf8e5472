// Temporary files beside their destination, renamed into place.
#include "tools/loop/atomic_file.h"

#include <fcntl.h>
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
    count -= size_t(wrote);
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

}  // namespace

int CreateTemporaryBeside(const std::string& path, std::string* temporary) {
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The file gets the permissions that a plain new file of the user's would get.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    close(fd);
    unlink(name.data());
    return -1;
  }
  *temporary = name.data();
  return fd;
}

int PlaceTemporary(const std::string& temporary, const std::string& path, bool replace) {
  int placed = replace ? rename(temporary.c_str(), path.c_str())
                       : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (placed == 0) return 0;
  int reason = errno;
  unlink(temporary.c_str());
  errno = reason;
  return -1;
}

int WriteFileAtomically(const std::string& path, const void* bytes, size_t count, const std::string& backup) {
  std::string temporary;
  int fd = CreateTemporaryBeside(path, &temporary);
  if (fd < 0) return -1;
  bool written = WriteAll(fd, bytes, count) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || (!backup.empty() && KeepBackup(path, backup) != 0)) {
    unlink(temporary.c_str());
    return -1;
  }
  return PlaceTemporary(temporary, path, true);
}
