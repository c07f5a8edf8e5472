// Opens a dropped file's container for FFmpeg: reads through pread at a position of its own
// (so several contexts can share the one file), no URL, no protocol, no nested open, and a
// whitelist of single-file audio demuxers checked before any demuxer reads a header.
#include "spectrum/store/internal/ffmpeg_input.h"
#include "spectrum/store/internal/ffmpeg_hidden_tags.h"
#include "spectrum/store/internal/file_cursor.h"
#include "spectrum/store/internal/store_source.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "spectrum/store/internal/ffmpeg_library.h"

// Left out on purpose: playlists and scripts (hls, dash, concat, ffmetadata), session
// descriptions (sdp, rtsp), image sequences and pipes, devices, and containers made for video.
// libopenmpt renders tracker modules (MOD, S3M, XM, IT and the like) from the whole file read
// into memory, where no name can lead it to another file. The desktop entry's MimeType lists
// the types of these formats' files.
const char FfmpegAudioDemuxers[] =
    "wav,w64,aiff,caf,au,voc,mp3,aac,loas,flac,ogg,mov,matroska,asf,xwma,wv,ape,tta,tak,mpc,mpc8,"
    "ac3,eac3,dts,dtshd,truehd,mlp,amr,dsf,libopenmpt";

namespace {

enum { FFMPEG_IO_BYTES = 65536, FFMPEG_PROBE_BYTES = 1 << 20 };

// FFmpeg's demuxers allocate some blocks at sizes read from the file; no block may exceed
// what the file could need, so a small file claiming gigabytes cannot make FFmpeg allocate
// and zero them. Below this, no block is refused whatever the file's size.
constexpr int64_t kMinBlockLimit = static_cast<int64_t>(64) << 20;

// FFmpeg sees the file from where its audio begins, past the ID3v2 tags before it, and a FLAC
// stream's comment and picture blocks as padding (ffmpeg_hidden_tags.h).
struct FfmpegCursor {
  FileCursor File;
  int64_t AudioStart;  // where in the file FFmpeg's view of it begins
  FlacBlockWalk Flac;
  const SampleStoreLoadWatch* Watch;  // the load's, which outlives the cursor; may be null
};

int ReadFfmpegCursor(void* opaque, uint8_t* bytes, int count) {
  FfmpegCursor* cursor = static_cast<FfmpegCursor*>(opaque);
  // A seek in a stream without an index reads on to its target; a cancelled load stops it.
  if (cursor->Watch != nullptr && cursor->Watch->Cancelled.load(std::memory_order_relaxed))
    return AVERROR_EXIT;
  int64_t position = cursor->File.Position - cursor->AudioStart;
  int64_t got;
  do got = ReadFileCursor(&cursor->File, bytes, count);
  while (got < 0 && errno == EINTR);
  if (got <= 0) return got == 0 ? AVERROR_EOF : AVERROR(EIO);
  HideFlacTagBlocks(&cursor->Flac, bytes, position, got);
  return static_cast<int>(got);
}

int64_t SeekFfmpegCursor(void* opaque, int64_t offset, int whence) {
  FfmpegCursor* cursor = static_cast<FfmpegCursor*>(opaque);
  FileCursor* file = &cursor->File;
  if (whence & AVSEEK_SIZE) return file->FileBytes - cursor->AudioStart;
  whence &= ~AVSEEK_FORCE;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
  if (whence == SEEK_SET && (offset < 0 || offset > INT64_MAX - cursor->AudioStart)) return AVERROR(EINVAL);
  if (whence == SEEK_SET) offset += cursor->AudioStart;
  int64_t before = file->Position;
  if (SeekFileCursor(file, offset, whence) != 0 || file->Position < cursor->AudioStart) {
    file->Position = before;
    return AVERROR(EINVAL);
  }
  return file->Position - cursor->AudioStart;
}

// Demuxers that nest (opening a reference, a segment, a data file) get nothing.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

void FreeFfmpegCursorIo(AVIOContext** io) {
  if (*io == nullptr) return;
  gFfmpeg.av_freep(&(*io)->opaque);
  gFfmpeg.av_freep(&(*io)->buffer);
  gFfmpeg.avio_context_free(io);
}

AVIOContext* MakeFfmpegCursorIo(const StoreSource* source) {
  FfmpegCursor* cursor = static_cast<FfmpegCursor*>(gFfmpeg.av_mallocz(sizeof(FfmpegCursor)));
  uint8_t* buffer = static_cast<uint8_t*>(gFfmpeg.av_malloc(FFMPEG_IO_BYTES));
  AVIOContext* io = nullptr;
  if (cursor != nullptr && buffer != nullptr) {
    int fd = fileno(source->File);
    int64_t audioStart = FindAudioAfterId3Tags(fd, source->FileBytes);
    *cursor = {{fd, audioStart, source->FileBytes}, audioStart, {}, source->Watch};
    BeginFlacBlockWalk(&cursor->Flac, fd, audioStart, source->FileBytes);
    io = gFfmpeg.avio_alloc_context(buffer, FFMPEG_IO_BYTES, 0, cursor, ReadFfmpegCursor, nullptr,
                                    SeekFfmpegCursor);
  }
  if (io == nullptr) {
    gFfmpeg.av_free(cursor);
    gFfmpeg.av_free(buffer);
  }
  return io;
}

}  // namespace

int PrepareFfmpegForFile(int64_t fileBytes, const char** reason) {
  if (OpenFfmpegLibrary(reason) == nullptr) return -1;
  gFfmpeg.av_log_set_level(AV_LOG_QUIET);
  int64_t blockLimit = fileBytes > INT_MAX / 4 ? INT_MAX : fileBytes * 4;
  gFfmpeg.av_max_alloc(static_cast<size_t>(blockLimit > kMinBlockLimit ? blockLimit : kMinBlockLimit));
  return 0;
}

int OpenFfmpegInput(const StoreSource* source, AVFormatContext** format) {
  *format = nullptr;
  const char* reason = "";
  if (OpenFfmpegLibrary(&reason) == nullptr) return -1;
  AVIOContext* io = MakeFfmpegCursorIo(source);
  AVFormatContext* opened = io != nullptr ? gFfmpeg.avformat_alloc_context() : nullptr;
  if (opened == nullptr) {
    FreeFfmpegCursorIo(&io);
    return -1;
  }
  opened->pb = io;
  opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  opened->io_open = RefuseNestedOpen;
  opened->probesize = FFMPEG_PROBE_BYTES;
  opened->format_probesize = FFMPEG_PROBE_BYTES;
  // The demuxer that probing picks is refused before it reads a header unless it is listed,
  // and an empty protocol list leaves nothing that could be opened by name, nested or not.
  AVDictionary* options = nullptr;
  int result = gFfmpeg.av_dict_set(&options, "format_whitelist", FfmpegAudioDemuxers, 0);
  if (result >= 0) result = gFfmpeg.av_dict_set(&options, "protocol_whitelist", "", 0);
  if (result < 0) gFfmpeg.avformat_free_context(opened);
  else result = gFfmpeg.avformat_open_input(&opened, "", nullptr, &options);
  gFfmpeg.av_dict_free(&options);
  if (result < 0) {
    FreeFfmpegCursorIo(&io);
    return -1;
  }
  *format = opened;
  return 0;
}

void CloseFfmpegInput(AVFormatContext** format) {
  if (*format == nullptr) return;
  AVIOContext* io = (*format)->pb;
  gFfmpeg.avformat_close_input(format);
  FreeFfmpegCursorIo(&io);
}
