// The reader of the disk audio pipe: one session per opening of the device by the driver.
#include "tests/support/disk_audio_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

static void ReadDiskAudioSessions(DiskAudioPipe* pipe) {
  while (!pipe->StopAsked) {
    int fd = open(pipe->Path.c_str(), O_RDONLY);
    if (fd < 0) return;
    if (pipe->StopAsked) {
      close(fd);
      return;
    }
    pipe->Sessions += 1;
    pipe->Open = 1;
    int16_t block[2048];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0) {
      std::lock_guard<std::mutex> hold(pipe->Lock);
      pipe->Samples.insert(pipe->Samples.end(), block, block + got / 2);
    }
    pipe->Open = 0;
    close(fd);
  }
}

int StartDiskAudioPipe(DiskAudioPipe* pipe) {
  char dir[] = "/tmp/tamsurel_disk_audio_XXXXXX";
  if (mkdtemp(dir) == nullptr) return -1;
  pipe->Path = std::string(dir) + "/device";
  if (mkfifo(pipe->Path.c_str(), 0600) != 0) return -1;
  pipe->Reader = std::thread(ReadDiskAudioSessions, pipe);
  return 0;
}

// An opening of our own lets the reader past its wait for the next session. It is made for
// reading and writing, which Linux never blocks on: a reader that saw the stop between two
// sessions has already left, and a plain write opening would wait for it for ever.
void StopDiskAudioPipe(DiskAudioPipe* pipe) {
  if (!pipe->Reader.joinable()) return;
  pipe->StopAsked = 1;
  int fd = open(pipe->Path.c_str(), O_RDWR);
  if (fd >= 0) close(fd);
  pipe->Reader.join();
  unlink(pipe->Path.c_str());
  rmdir(pipe->Path.substr(0, pipe->Path.rfind('/')).c_str());
}

std::vector<int16_t> GetDiskAudioSamples(DiskAudioPipe* pipe) {
  std::lock_guard<std::mutex> hold(pipe->Lock);
  return pipe->Samples;
}
