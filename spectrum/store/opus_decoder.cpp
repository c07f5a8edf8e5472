// Ogg Opus through opusfile: interleaved 16-bit PCM at the stream's channel count and
// 48,000 frames per second, decoded straight into the store's buffer.
#include <opus/opusfile.h>

#include "spectrum/store/store_decoder.h"

namespace {

enum { OPUS_RATE = 48000, OPUS_FRAMES_PER_READ = 5760 };

int ReadOpusFile(void* file, unsigned char* bytes, int count) {
  return int(fread(bytes, 1, size_t(count), static_cast<FILE*>(file)));
}

int SeekOpusFile(void* file, opus_int64 offset, int whence) {
  return fseeko(static_cast<FILE*>(file), offset, whence);
}

opus_int64 TellOpusFile(void* file) { return ftello(static_cast<FILE*>(file)); }

// Reads every link with the first link's channel count; a link that changes it ends the
// store, since one store has one format. A damaged page ends it too, keeping what came before.
int ReadOpusFrames(OggOpusFile* opus, int channels, PcmBuffer* pcm) {
  int64_t readBytes = int64_t(OPUS_FRAMES_PER_READ) * channels * 2;
  for (;;) {
    if (ReservePcmBuffer(pcm, readBytes) != 0) return -1;
    int link = -1;
    int frames = op_read(opus, reinterpret_cast<opus_int16*>(pcm->Bytes + pcm->Size),
                         OPUS_FRAMES_PER_READ * channels, &link);
    if (frames == OP_HOLE) continue;
    if (frames <= 0) return 0;
    if (op_channel_count(opus, link) != channels) return 0;
    pcm->Size += int64_t(frames) * channels * 2;
  }
}

}  // namespace

SampleStoreHandle DecodeOpusStore(const StoreSource* source) {
  if (fseeko(source->File, 0, SEEK_SET) != 0) return -1;
  OpusFileCallbacks callbacks = {ReadOpusFile, SeekOpusFile, TellOpusFile, nullptr};
  OggOpusFile* opus = op_open_callbacks(source->File, &callbacks, nullptr, 0, nullptr);
  if (opus == nullptr) return STORE_DECODER_DECLINED;
  // Dithering the 16-bit output costs a third of the decoding time and makes the samples
  // depend on the decoder's noise state rather than on the stream alone.
  op_set_dither_enabled(opus, 0);
  int channels = op_channel_count(opus, 0);
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  int64_t frames = op_pcm_total(opus, -1);
  if (channels > 0 && CheckPromisedFrames(frames, int64_t(channels) * 2) != 0) {
    handle = -1;
  } else if (channels > 0) {
    PcmBuffer pcm = {};
    HintPcmBuffer(&pcm, frames, int64_t(channels) * 2, source->FileBytes);
    if (ReadOpusFrames(opus, channels, &pcm) == 0)
      handle = FinishPcmBuffer(&pcm, uint16_t(channels), OPUS_RATE);
    else handle = -1;
    FreePcmBuffer(&pcm);
  }
  op_free(opus);
  return handle;
}
