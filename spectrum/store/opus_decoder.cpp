// Ogg Opus through opusfile: interleaved 16-bit PCM at the stream's channel count and
// 48,000 frames per second, decoded straight into the store's buffer; a long single-link
// stream in checked segments on several threads.
#include <opus/opusfile.h>

#include <cstdlib>
#include <cstring>

#include "spectrum/store/internal/file_cursor.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/pcm_buffer.h"
#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/internal/store_decoder.h"
#include "spectrum/store/internal/store_source.h"

namespace {

enum { OPUS_RATE = 48000 };

int ReadOpusCursor(void* opaque, unsigned char* bytes, int count) {
  return static_cast<int>(ReadFileCursor(static_cast<FileCursor*>(opaque), bytes, count));
}

int SeekOpusCursor(void* opaque, opus_int64 offset, int whence) {
  return SeekFileCursor(static_cast<FileCursor*>(opaque), offset, whence);
}

opus_int64 TellOpusCursor(void* opaque) { return static_cast<FileCursor*>(opaque)->Position; }

const OpusFileCallbacks kOpusCallbacks = {ReadOpusCursor, SeekOpusCursor, TellOpusCursor, nullptr};

struct OpusStream {
  int Fd;
  int64_t FileBytes;
  int Channels;
};

// opusfile softens the overshoot of each stretch op_read hands out on its own, so a read that
// ends inside a packet changes the samples near its end. Every read is given room for the
// longest packet and so takes what is left of one packet whole; the caller is served from here.
enum { OPUS_PACKET_FRAMES = 5760 };

struct OpusInstance {
  FileCursor Cursor;
  OggOpusFile* Opus;
  int Channels;
  int Link;  // of the frames held
  int HeldFrames;
  int HeldOffset;  // frames of the held ones already handed out
  opus_int16* Held;
};

void CloseOpusInstance(void* opaque) {
  OpusInstance* instance = static_cast<OpusInstance*>(opaque);
  if (instance->Opus != nullptr) op_free(instance->Opus);
  free(instance->Held);
  free(instance);
}

void* OpenOpusInstance(void* context, int64_t frame, int64_t* firstFrame) {
  const OpusStream* stream = static_cast<const OpusStream*>(context);
  OpusInstance* instance = static_cast<OpusInstance*>(calloc(1, sizeof(OpusInstance)));
  if (instance == nullptr) return nullptr;
  instance->Cursor = {stream->Fd, 0, stream->FileBytes};
  instance->Channels = stream->Channels;
  instance->Held = static_cast<opus_int16*>(
      malloc(sizeof(opus_int16) * OPUS_PACKET_FRAMES * static_cast<size_t>(stream->Channels)));
  if (instance->Held != nullptr)
    instance->Opus = op_open_callbacks(&instance->Cursor, &kOpusCallbacks, nullptr, 0, nullptr);
  if (instance->Opus == nullptr || (frame > 0 && op_pcm_seek(instance->Opus, frame) != 0)) {
    CloseOpusInstance(instance);
    return nullptr;
  }
  // Dithering the 16-bit output costs a third of the decoding time and makes the samples
  // depend on the decoder's noise state rather than on the stream alone.
  op_set_dither_enabled(instance->Opus, 0);
  *firstFrame = frame > 0 ? op_pcm_tell(instance->Opus) : 0;
  return instance;
}

// Reads links with the first link's channel count; a link that changes it ends the store,
// since one store has one format. A damaged page ends it too, keeping what came before.
int64_t ReadOpusInstance(void* opaque, uint8_t* out, int64_t maxFrames, bool strict) {
  OpusInstance* instance = static_cast<OpusInstance*>(opaque);
  while (instance->HeldOffset >= instance->HeldFrames) {
    instance->HeldOffset = 0;
    int frames =
        op_read(instance->Opus, instance->Held, OPUS_PACKET_FRAMES * instance->Channels, &instance->Link);
    instance->HeldFrames = frames;
    if (frames == OP_HOLE && strict) return SEGMENT_READ_IRREGULAR;
    if (frames == OP_HOLE) continue;
    if (frames > 0 && op_channel_count(instance->Opus, instance->Link) == instance->Channels) break;
    instance->HeldFrames = 0;
    return 0;
  }
  if (strict && instance->Link != 0) return SEGMENT_READ_IRREGULAR;
  int64_t frames = instance->HeldFrames - instance->HeldOffset;
  if (frames > maxFrames) frames = maxFrames;
  memcpy(out, instance->Held + static_cast<int64_t>(instance->HeldOffset) * instance->Channels,
         static_cast<size_t>(frames) * sizeof(opus_int16) * static_cast<size_t>(instance->Channels));
  instance->HeldOffset += static_cast<int>(frames);
  return frames;
}

// Where in the file opusfile has read to, which tells apart two copies of a repeated stretch.
int64_t MarkOpusInstance(void* opaque) { return op_raw_tell(static_cast<OpusInstance*>(opaque)->Opus); }

}  // namespace

SampleStoreHandle DecodeOpusStore(const StoreSource* source) {
  OpusStream stream = {fileno(source->File), source->FileBytes, 0};
  FileCursor cursor = {stream.Fd, 0, stream.FileBytes};
  OggOpusFile* opus = op_open_callbacks(&cursor, &kOpusCallbacks, nullptr, 0, nullptr);
  if (opus == nullptr) return STORE_DECODER_DECLINED;
  stream.Channels = op_channel_count(opus, 0);
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  int64_t blockBytes = static_cast<int64_t>(stream.Channels) * 2;
  int64_t frames = BelieveStatedFrames(op_pcm_total(opus, -1), blockBytes, source->FileBytes);
  if (stream.Channels > 0 && CheckPromisedFrames(frames, blockBytes) != 0) {
    handle = -1;
  } else if (stream.Channels > 0) {
    // Segments need one link; anything else is decoded in one pass.
    bool splittable = op_seekable(opus) && op_link_count(opus) == 1;
    SegmentCodec codec = {&stream,          blockBytes,        OPUS_RATE,       OpenOpusInstance,
                          ReadOpusInstance, CloseOpusInstance, MarkOpusInstance};
    handle = DecodeSegmentedStore(source, &codec, frames, splittable, false);
  }
  op_free(opus);
  return handle;
}
