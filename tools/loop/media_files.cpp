// Opening a sound file for its tags or for a stream copy, confined to the one file.
#include "tools/loop/internal/media_files.h"

#include "base/regular_file.h"
#include "spectrum/store/internal/ffmpeg_input.h"
#include "spectrum/store/internal/store_source.h"

int OpenMediaInput(const char* path, MediaInput* input) {
  input->File = nullptr;
  input->Format = nullptr;
  int64_t fileBytes = 0;
  input->File = OpenRegularFileStream(path, &fileBytes);
  if (input->File == nullptr) return -1;
  // What FFmpeg says of a damaged file would break the tool's one-line messages.
  const char* reason = "";
  if (PrepareFfmpegForFile(fileBytes, &reason) != 0) {
    CloseMediaInput(input);
    return -1;
  }
  StoreSource source = {input->File, fileBytes, nullptr};
  if (OpenFfmpegInput(&source, &input->Format) != 0) {
    CloseMediaInput(input);
    return -1;
  }
  return 0;
}

void CloseMediaInput(MediaInput* input) {
  CloseFfmpegInput(&input->Format);
  if (input->File != nullptr) fclose(input->File);
  input->File = nullptr;
}
