// Ogg Vorbis through vorbisfile: interleaved 16-bit little-endian signed PCM at the stream's
// rate and channels, decoded straight into the store's buffer; a long single-link stream in
// checked segments on several threads.
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <new>

#include "spectrum/store/internal/file_cursor.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/pcm_buffer.h"
#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/internal/store_decoder.h"
#include "spectrum/store/internal/store_source.h"

namespace {

size_t ReadVorbisCursor(void* bytes, size_t size, size_t count, void* opaque) {
  if (size == 0) return 0;
  int64_t got = ReadFileCursor(static_cast<FileCursor*>(opaque), bytes, static_cast<int64_t>(size * count));
  return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

int SeekVorbisCursor(void* opaque, ogg_int64_t offset, int whence) {
  return SeekFileCursor(static_cast<FileCursor*>(opaque), offset, whence);
}

long TellVorbisCursor(void* opaque) { return static_cast<long>(static_cast<FileCursor*>(opaque)->Position); }

const ov_callbacks kVorbisCallbacks = {ReadVorbisCursor, SeekVorbisCursor, nullptr, TellVorbisCursor};

struct VorbisStream {
  int Fd;
  int64_t FileBytes;
  vorbis_info First;  // the first link's format, which the store keeps
};

struct VorbisInstance {
  FileCursor Cursor;
  OggVorbis_File Vorbis;
  const VorbisStream* Stream;
  bool Open;
};

void CloseVorbisInstance(void* opaque) {
  VorbisInstance* instance = static_cast<VorbisInstance*>(opaque);
  if (instance->Open) ov_clear(&instance->Vorbis);
  free(instance);
}

void* OpenVorbisInstance(void* context, int64_t frame, int64_t* firstFrame) {
  const VorbisStream* stream = static_cast<const VorbisStream*>(context);
  VorbisInstance* instance = static_cast<VorbisInstance*>(calloc(1, sizeof(VorbisInstance)));
  if (instance == nullptr) return nullptr;
  instance->Cursor = {stream->Fd, 0, stream->FileBytes};
  instance->Stream = stream;
  instance->Open = ov_open_callbacks(&instance->Cursor, &instance->Vorbis, nullptr, 0, kVorbisCallbacks) == 0;
  // Opening a chain whose last link differs in format can leave vorbisfile positioned in
  // that last link; the store must start with the first.
  OggVorbis_File* vorbis = &instance->Vorbis;
  bool placed = instance->Open && (frame > 0 ? ov_pcm_seek(vorbis, frame) == 0
                                             : !ov_seekable(vorbis) || ov_raw_seek(vorbis, 0) == 0);
  if (!placed) {
    CloseVorbisInstance(instance);
    return nullptr;
  }
  *firstFrame = frame > 0 ? ov_pcm_tell(&instance->Vorbis) : 0;
  return instance;
}

// Reads every link that shares the first link's format; a link that changes the channels
// or the rate ends the store, since one store has one format.
int64_t ReadVorbisInstance(void* opaque, uint8_t* out, int64_t maxFrames, bool strict) {
  VorbisInstance* instance = static_cast<VorbisInstance*>(opaque);
  const vorbis_info* first = &instance->Stream->First;
  int64_t blockBytes = static_cast<int64_t>(first->channels) * 2;
  int64_t wanted = maxFrames * blockBytes;
  for (;;) {
    int link = -1;
    int bytes = static_cast<int>(wanted < INT_MAX ? wanted : INT_MAX);
    long got = ov_read(&instance->Vorbis, reinterpret_cast<char*>(out), bytes, 0, 2, 1, &link);
    if (got == OV_HOLE && strict) return SEGMENT_READ_IRREGULAR;
    if (got == OV_HOLE) continue;
    if (got <= 0) return 0;
    const vorbis_info* info = ov_info(&instance->Vorbis, link);
    if (info == nullptr || info->channels != first->channels || info->rate != first->rate) return 0;
    if (strict && link != 0) return SEGMENT_READ_IRREGULAR;
    return got / blockBytes;
  }
}

// Where in the file vorbisfile has read to: two instances at one frame that read it from
// different copies of a repeated stretch have the same audio but not the same place.
int64_t MarkVorbisInstance(void* opaque) {
  return static_cast<int64_t>(ov_raw_tell(&static_cast<VorbisInstance*>(opaque)->Vorbis));
}

void FreeVorbisStream(void* context) { delete static_cast<VorbisStream*>(context); }

}  // namespace

SampleStoreHandle DecodeVorbisStore(const StoreSource* source) {
  FileCursor cursor = {fileno(source->File), 0, source->FileBytes};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&cursor, &vorbis, nullptr, 0, kVorbisCallbacks) != 0) return STORE_DECODER_DECLINED;
  VorbisStream stream = {cursor.Fd, source->FileBytes, *ov_info(&vorbis, 0)};
  const vorbis_info* first = &stream.First;
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  int64_t blockBytes = static_cast<int64_t>(first->channels) * 2;
  int64_t frames = BelieveStatedFrames(ov_pcm_total(&vorbis, -1), blockBytes, source->FileBytes);
  bool usable = first->channels > 0 && first->channels <= 255 && first->rate > 0;
  if (usable && CheckPromisedFrames(frames, blockBytes) != 0) {
    handle = -1;
  } else if (usable) {
    // Segments need one link; a lying or damaged stream is decoded in one pass, which keeps
    // whatever frames are really there.
    bool splittable = ov_seekable(&vorbis) && ov_streams(&vorbis) == 1;
    SegmentCodec codec = {&stream,
                          blockBytes,
                          first->rate,
                          OpenVorbisInstance,
                          ReadVorbisInstance,
                          CloseVorbisInstance,
                          MarkVorbisInstance};
    handle = DecodeSegmentedStore(source, &codec, frames, splittable, false);
  }
  ov_clear(&vorbis);
  return handle;
}

int OpenVorbisStretches(const StoreSource* source, StretchStream* stream) {
  FileCursor cursor = {fileno(source->File), 0, source->FileBytes};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&cursor, &vorbis, nullptr, 0, kVorbisCallbacks) != 0) return STORE_DECODER_DECLINED;
  const vorbis_info* first = ov_info(&vorbis, 0);
  int64_t blockBytes = static_cast<int64_t>(first->channels) * 2;
  int64_t frames = ov_pcm_total(&vorbis, -1);
  bool usable = first->channels > 0 && first->channels <= 255 && first->rate > 0;
  bool stretched = usable && ov_seekable(&vorbis) && ov_streams(&vorbis) == 1 && frames > 0 &&
                   BelieveStatedFrames(frames, blockBytes, source->FileBytes) == frames &&
                   CheckPromisedFrames(frames, blockBytes) == 0 &&
                   MapVorbisPackets(cursor.Fd, source->FileBytes, &stream->Packets) &&
                   stream->Packets.Frames == frames && stream->Packets.Channels == first->channels;
  // A block's output is its own packet overlapped with the half of the block before, so two of
  // the longest blocks settle an instance whatever came before them.
  int64_t longest = vorbis_info_blocksize(const_cast<vorbis_info*>(first), 1);
  VorbisStream* context =
      stretched ? new (std::nothrow) VorbisStream{cursor.Fd, source->FileBytes, *first} : nullptr;
  ov_clear(&vorbis);
  if (!usable) return STORE_DECODER_DECLINED;
  if (context == nullptr) return -1;
  stream->Codec = {context,
                   blockBytes,
                   context->First.rate,
                   OpenVorbisInstance,
                   ReadVorbisInstance,
                   CloseVorbisInstance,
                   MarkVorbisInstance};
  stream->Channels = context->First.channels;
  stream->Frames = frames;
  stream->LeadInFrames = 2 * longest;
  stream->CheckFrames = longest;
  stream->FreeContext = FreeVorbisStream;
  return 0;
}
