// Opening regular files for reading without blocking on a FIFO or a device.
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int OpenRegularFile(const char* path, int64_t* fileBytes) {
  // O_NONBLOCK so that the open of a FIFO returns rather than waiting for a writer; a regular
  // file's reads never wait either way, and the flag is dropped once the file is known to be one.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return REGULAR_FILE_FAILED;
  struct stat info;
  int status = fstat(fd, &info) != 0   ? REGULAR_FILE_FAILED
               : S_ISREG(info.st_mode) ? 0
                                       : REGULAR_FILE_NOT_REGULAR;
  if (status == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) status = REGULAR_FILE_FAILED;
  if (status != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return status;
  }
  *fileBytes = info.st_size;
  return fd;
}

FILE* OpenRegularFileStream(const char* path, int64_t* fileBytes) {
  int fd = OpenRegularFile(path, fileBytes);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

bool ReadFileBytesAt(FILE* file, int64_t offset, void* bytes, size_t count) {
  return fseeko(file, offset, SEEK_SET) == 0 && fread(bytes, 1, count, file) == count;
}
