// Opening a sound file for its tags or for a stream copy, confined to the one file.
#include "tools/loop/media_files.h"

#include <climits>

#include "spectrum/store/ffmpeg_input.h"
#include "tools/loop/regular_file.h"

namespace {

constexpr int64_t kMinBlockLimit = int64_t(64) << 20;

}  // namespace

int OpenMediaInput(const char* path, MediaInput* input) {
  input->File = nullptr;
  input->Format = nullptr;
  // What FFmpeg says of a damaged file would break the tool's one-line messages.
  av_log_set_level(AV_LOG_QUIET);
  int64_t fileBytes = 0;
  input->File = OpenRegularFile(path, &fileBytes);
  if (input->File == nullptr) return -1;
  // The demuxers allocate some blocks at sizes the file states (a RIFF LIST chunk's text, say):
  // none may exceed what the file could need.
  int64_t blockLimit = fileBytes > INT_MAX / 4 ? INT_MAX : fileBytes * 4;
  av_max_alloc(size_t(blockLimit > kMinBlockLimit ? blockLimit : kMinBlockLimit));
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
