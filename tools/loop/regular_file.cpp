// Opening a file named on the command line for reading.
#include "tools/loop/internal/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenRegularFile(const char* path, int64_t* fileBytes) {
  // Not blocking on open, so that a FIFO of that name is refused rather than waited for.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  *fileBytes = info.st_size;
  return file;
}
