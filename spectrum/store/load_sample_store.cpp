// LoadSampleStore: opens the dropped file once and offers it to each decoder in turn, the
// file's name playing no part in the choice.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "spectrum/store/store_decoder.h"

int64_t SampleStoreByteLimit = int64_t(4) << 30;
int StoreDecoderThreads = 4;

namespace {

typedef SampleStoreHandle (*StoreDecoder)(const StoreSource* source);

const StoreDecoder kDecoders[] = {ReadWaveStore, DecodeVorbisStore, DecodeOpusStore, DecodeFfmpegStore};

}  // namespace

SampleStoreHandle LoadSampleStore(const char* path) {
  if (path == nullptr) return -1;
  // Only a regular file has an end to stop at: a directory cannot be read, and a pipe or a
  // device could block the main thread for ever, even in the open without O_NONBLOCK.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  FILE* file = nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (file = fdopen(fd, "rb")) == nullptr) {
    close(fd);
    return -1;
  }
  BeginLoadBudget(path);
  StoreSource source = {file, int64_t(info.st_size)};
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  for (StoreDecoder decoder : kDecoders) {
    handle = decoder(&source);
    if (handle != STORE_DECODER_DECLINED) break;
  }
  fclose(file);
  return handle < 0 ? -1 : handle;
}
