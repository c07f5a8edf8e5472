// Every loop a sound file names: the container's tags first, then a WAVE file's sample loops.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/loop/loop_tags.h"

int ReadLoopTags(const char* path, uint32_t sampleRate, int64_t frameCount, LoopTags* tags) {
  tags->Count = 0;
  // Not blocking on open, so that a FIFO of that name is refused rather than waited for.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    close(fd);
    return -1;
  }
  ReadMediaLoopTags(path, sampleRate, frameCount, tags);
  ReadWaveSampleLoops(file, info.st_size, frameCount, tags);
  fclose(file);
  return 0;
}
