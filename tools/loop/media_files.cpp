// Opening a sound file for its tags or for a stream copy, confined to the one file.
#include "tools/loop/media_files.h"

#include <climits>

namespace {

constexpr int64_t kMinBlockLimit = int64_t(64) << 20;

int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

AVFormatContext* OpenMediaInput(const char* path) {
  // What FFmpeg says of a damaged file would break the tool's one-line messages.
  av_log_set_level(AV_LOG_QUIET);
  // The "file:" prefix keeps a colon in a file name from being read as a protocol.
  char* url = av_asprintf("file:%s", path);
  if (url == nullptr) return nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVIOContext* io = nullptr;
  int opened = avio_open2(&io, url, AVIO_FLAG_READ, nullptr, &options);
  av_dict_free(&options);
  av_free(url);
  if (opened < 0) return nullptr;
  // The demuxers allocate some blocks at sizes the file states (a RIFF LIST chunk's text, say):
  // none may exceed what the file could need.
  int64_t fileBytes = avio_size(io);
  int64_t blockLimit = fileBytes > INT_MAX / 4 ? INT_MAX : fileBytes * 4;
  av_max_alloc(size_t(blockLimit > kMinBlockLimit ? blockLimit : kMinBlockLimit));
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) {
    avio_closep(&io);
    return nullptr;
  }
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = RefuseNestedOpen;
  format->format_whitelist = av_strdup("ogg,flac,mp3,wav");
  if (format->format_whitelist == nullptr || avformat_open_input(&format, "", nullptr, nullptr) < 0) {
    avformat_free_context(format);
    avio_closep(&io);
    return nullptr;
  }
  return format;
}

void CloseMediaInput(AVFormatContext** format) {
  if (*format == nullptr) return;
  AVIOContext* io = (*format)->pb;
  avformat_close_input(format);
  avio_closep(&io);
}
