// Ogg Vorbis through vorbisfile: interleaved 16-bit little-endian signed PCM at the stream's
// rate and channels, decoded straight into the store's buffer. A long single-link stream is
// decoded in segments on worker threads, each from its own sample-exact seek.
#include <pthread.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include "spectrum/store/store_decoder.h"

namespace {

enum { VORBIS_READ_BYTES = 65536, VORBIS_MAX_SEGMENTS = 16 };

// Below this many frames a stream is decoded in one piece: threads would not pay for the
// extra opens and seeks.
constexpr int64_t kSegmentedMinFrames = 10 * 44100;

// Each decoder instance reads the one open file at its own position, with pread.
struct VorbisCursor {
  int Fd;
  int64_t Position;
  int64_t FileBytes;
};

size_t ReadVorbisCursor(void* bytes, size_t size, size_t count, void* opaque) {
  VorbisCursor* cursor = static_cast<VorbisCursor*>(opaque);
  if (size == 0) return 0;
  ssize_t got = pread(cursor->Fd, bytes, size * count, cursor->Position);
  if (got <= 0) return 0;
  cursor->Position += got;
  return size_t(got) / size;
}

int SeekVorbisCursor(void* opaque, ogg_int64_t offset, int whence) {
  VorbisCursor* cursor = static_cast<VorbisCursor*>(opaque);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cursor->Position : cursor->FileBytes;
  if (offset < -base || offset > INT64_MAX - base) return -1;
  cursor->Position = base + offset;
  return 0;
}

long TellVorbisCursor(void* opaque) { return long(static_cast<VorbisCursor*>(opaque)->Position); }

const ov_callbacks kVorbisCallbacks = {ReadVorbisCursor, SeekVorbisCursor, nullptr, TellVorbisCursor};

// Reads every link that shares the first link's format; a link that changes the channels
// or the rate ends the store, since one store has one format.
int ReadVorbisFrames(OggVorbis_File* vorbis, const vorbis_info* first, PcmBuffer* pcm) {
  int link = -1;
  for (;;) {
    if (ReservePcmBuffer(pcm, VORBIS_READ_BYTES) != 0) return -1;
    long got =
        ov_read(vorbis, reinterpret_cast<char*>(pcm->Bytes + pcm->Size), VORBIS_READ_BYTES, 0, 2, 1, &link);
    if (got == OV_HOLE) continue;
    if (got <= 0) return 0;
    const vorbis_info* info = ov_info(vorbis, link);
    if (info == nullptr || info->channels != first->channels || info->rate != first->rate) return 0;
    pcm->Size += got;
  }
}

struct VorbisSegment {
  VorbisCursor Cursor;
  int64_t FirstFrame;
  int64_t EndFrame;
  int64_t BlockBytes;
  uint8_t* Out;  // the store's bytes from FirstFrame on
  bool Complete;
};

// Decodes frames [FirstFrame, EndFrame) with no gap; anything else leaves Complete false.
void* DecodeVorbisSegment(void* opaque) {
  VorbisSegment* segment = static_cast<VorbisSegment*>(opaque);
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&segment->Cursor, &vorbis, nullptr, 0, kVorbisCallbacks) != 0) return nullptr;
  int64_t frame = segment->FirstFrame;
  if (ov_pcm_seek(&vorbis, frame) == 0) {
    int link = -1;
    while (frame < segment->EndFrame && ov_pcm_tell(&vorbis) == frame) {
      int64_t left = (segment->EndFrame - frame) * segment->BlockBytes;
      char* out = reinterpret_cast<char*>(segment->Out + (frame - segment->FirstFrame) * segment->BlockBytes);
      long got =
          ov_read(&vorbis, out, int(left < int64_t(VORBIS_READ_BYTES) ? left : int64_t(VORBIS_READ_BYTES)), 0,
                  2, 1, &link);
      if (got <= 0 || link != 0) break;
      frame += got / segment->BlockBytes;
    }
  }
  segment->Complete = frame == segment->EndFrame;
  ov_clear(&vorbis);
  return nullptr;
}

// Decodes all `frames` of a one-link stream in segments: true when every segment came out
// whole, so that the buffer holds exactly what one pass from the start would have made.
bool DecodeVorbisSegments(const VorbisCursor* cursor, int64_t frames, int64_t blockBytes, PcmBuffer* pcm) {
  int count = StoreDecoderThreads < VORBIS_MAX_SEGMENTS ? StoreDecoderThreads : VORBIS_MAX_SEGMENTS;
  if (count < 2 || frames < kSegmentedMinFrames || ReservePcmBuffer(pcm, frames * blockBytes) != 0)
    return false;
  VorbisSegment segments[VORBIS_MAX_SEGMENTS];
  pthread_t threads[VORBIS_MAX_SEGMENTS];
  bool started[VORBIS_MAX_SEGMENTS] = {};
  for (int i = 0; i < count; i++) {
    int64_t first = frames * i / count;
    segments[i] = {{cursor->Fd, 0, cursor->FileBytes}, first, frames * (i + 1) / count, blockBytes,
                   pcm->Bytes + first * blockBytes,    false};
    if (i > 0) started[i] = pthread_create(&threads[i], nullptr, DecodeVorbisSegment, &segments[i]) == 0;
  }
  bool complete = true;
  for (int i = 0; i < count; i++) {
    if (i == 0 || !started[i]) DecodeVorbisSegment(&segments[i]);
    else pthread_join(threads[i], nullptr);
    complete = complete && segments[i].Complete;
  }
  if (complete) pcm->Size = frames * blockBytes;
  return complete;
}

}  // namespace

SampleStoreHandle DecodeVorbisStore(const StoreSource* source) {
  VorbisCursor cursor = {fileno(source->File), 0, source->FileBytes};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&cursor, &vorbis, nullptr, 0, kVorbisCallbacks) != 0) return STORE_DECODER_DECLINED;
  vorbis_info first = *ov_info(&vorbis, 0);
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  int64_t blockBytes = int64_t(first.channels) * 2;
  ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
  bool usable = first.channels > 0 && first.channels <= 255 && first.rate > 0;
  if (usable && CheckPromisedFrames(frames, blockBytes) != 0) {
    handle = -1;
  } else if (usable) {
    PcmBuffer pcm = {};
    HintPcmBuffer(&pcm, frames, blockBytes, source->FileBytes);
    // Segments need a length that the file can plausibly hold; a lying or damaged stream
    // is decoded in one pass instead, which keeps whatever frames are really there.
    bool segmented = ov_streams(&vorbis) == 1 && frames > 0 && frames <= pcm.Capacity / blockBytes &&
                     DecodeVorbisSegments(&cursor, frames, blockBytes, &pcm);
    int result = 0;
    if (!segmented) {
      pcm.Size = 0;
      // Opening a chain whose last link differs in format can leave vorbisfile positioned in
      // that last link; the store must start with the first.
      if (ov_seekable(&vorbis)) ov_raw_seek(&vorbis, 0);
      result = ReadVorbisFrames(&vorbis, &first, &pcm);
    }
    handle = result == 0 ? FinishPcmBuffer(&pcm, uint16_t(first.channels), uint32_t(first.rate)) : -1;
    FreePcmBuffer(&pcm);
  }
  ov_clear(&vorbis);
  return handle;
}
