// Ogg Vorbis through vorbisfile: interleaved 16-bit little-endian signed PCM at the stream's
// rate and channels, decoded straight into the store's buffer.
#include <vorbis/vorbisfile.h>

#include "spectrum/stdio_callbacks.h"
#include "spectrum/store_decoder.h"

namespace {

enum { VORBIS_READ_BYTES = 65536 };

int SeekVorbisFile(void* file, ogg_int64_t offset, int whence) { return SeekStoreFile(file, offset, whence); }

// Reads every link that shares the first link's format; a link that changes the channels
// or the rate ends the store, since one store has one format.
int ReadVorbisFrames(OggVorbis_File* vorbis, const vorbis_info* first, PcmBuffer* pcm) {
  int link = -1;
  for (;;) {
    if (ReservePcmBuffer(pcm, VORBIS_READ_BYTES) != 0) return -1;
    long got = ov_read(vorbis, reinterpret_cast<char*>(pcm->Bytes + pcm->Size), VORBIS_READ_BYTES,
                       0, 2, 1, &link);
    if (got == OV_HOLE) continue;
    if (got <= 0) return 0;
    const vorbis_info* info = ov_info(vorbis, link);
    if (info == nullptr || info->channels != first->channels || info->rate != first->rate) return 0;
    pcm->Size += got;
  }
}

}  // namespace

SampleStoreHandle DecodeVorbisStore(const StoreSource* source) {
  if (fseeko(source->File, 0, SEEK_SET) != 0) return -1;
  ov_callbacks callbacks = {ReadStoreFile, SeekVorbisFile, nullptr, TellStoreFile};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(source->File, &vorbis, nullptr, 0, callbacks) != 0) return STORE_DECODER_DECLINED;
  vorbis_info first = *ov_info(&vorbis, 0);
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  if (first.channels > 0 && first.channels <= 255 && first.rate > 0) {
    PcmBuffer pcm = {};
    HintPcmBuffer(&pcm, ov_pcm_total(&vorbis, -1), int64_t(first.channels) * 2, source->FileBytes);
    if (ReadVorbisFrames(&vorbis, &first, &pcm) == 0)
      handle = FinishPcmBuffer(&pcm, uint16_t(first.channels), uint32_t(first.rate));
    else
      handle = -1;
    FreePcmBuffer(&pcm);
  }
  ov_clear(&vorbis);
  return handle;
}
