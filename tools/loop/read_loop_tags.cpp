// Every loop a sound file names: the container's tags first, then a WAVE file's sample loops.
#include "base/regular_file.h"
#include "tools/loop/internal/loop_tags.h"

int ReadLoopTags(const char* path, uint32_t sampleRate, int64_t frameCount, LoopTags* tags) {
  tags->Count = 0;
  int64_t fileBytes = 0;
  FILE* file = OpenRegularFileStream(path, &fileBytes);
  if (file == nullptr) return -1;
  ReadMediaLoopTags(path, sampleRate, frameCount, tags);
  ReadWaveSampleLoops(file, fileBytes, frameCount, tags);
  fclose(file);
  return 0;
}
