// FFmpeg's Vorbis decoder given the packets that libogg cuts from the file, so that no
// timestamp of FFmpeg's places a frame (its Ogg reader estimates them, and is off by some
// frames after a change of block size): each packet's output goes where the stream's packet
// count puts it. A piece starts two packets early (a decoder gives nothing for its first packet,
// and the output of its second owes nothing to what came before the first), and the output of
// the packet after its last must be what its successor gives for its first.
#include "spectrum/store/internal/vorbis_copy.h"

#include <ogg/ogg.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/work_pool.h"
#include "spectrum/store/internal/ffmpeg_library.h"
#include "spectrum/store/internal/store_counters.h"
#include "spectrum/store/internal/store_test_hooks.h"

namespace {

enum { LEAD_PACKETS = 2, MAX_PIECES = 64, READ_BYTES = 65536 };
// As the store's segments: shorter pieces do not pay for their lead-in and their thread.
constexpr int64_t kMinPieceSeconds = 20;

struct CopyPiece {
  const VorbisPacketMap* Map;
  int Fd;
  int64_t FileBytes;
  int64_t Frames;
  float* Mix;
  int64_t FirstPacket, EndPacket;  // the packets whose output the piece writes
  bool Last;
  std::vector<float> FirstOutput, NextOutput;  // of its first packet, and of the one after its last
  bool Done;
};

AVCodecContext* OpenVorbisDecoder(const VorbisPacketMap* map) {
  const AVCodec* codec = gFfmpeg.avcodec_find_decoder(AV_CODEC_ID_VORBIS);
  AVCodecContext* context = codec != nullptr ? gFfmpeg.avcodec_alloc_context3(codec) : nullptr;
  if (context == nullptr) return nullptr;
  size_t bytes = map->Headers.size();
  context->extradata = static_cast<uint8_t*>(gFfmpeg.av_mallocz(bytes + AV_INPUT_BUFFER_PADDING_SIZE));
  if (context->extradata != nullptr) {
    memcpy(context->extradata, map->Headers.data(), bytes);
    context->extradata_size = static_cast<int>(bytes);
  }
  context->sample_rate = static_cast<int>(map->SampleRate);
  gFfmpeg.av_channel_layout_default(&context->ch_layout, map->Channels);
  context->thread_count = 1;
  if (context->extradata == nullptr || gFfmpeg.avcodec_open2(context, codec, nullptr) < 0)
    gFfmpeg.avcodec_free_context(&context);
  return context;
}

// Mixes the frame's samples to one channel, each held within the range of 16-bit samples as
// the store holds them: where `write`, those of them that fall inside the store, the first at
// frame `at`; all of them in `kept` where it is given. False for a frame of another form than
// the decoder's planar floats.
bool KeepFrame(const CopyPiece* piece, const AVFrame* frame, int64_t at, bool write,
               std::vector<float>* kept) {
  int channels = piece->Map->Channels, count = frame->nb_samples;
  if (frame->format != AV_SAMPLE_FMT_FLTP || frame->ch_layout.nb_channels != channels) return false;
  std::vector<float> mix(static_cast<size_t>(count), 0.0f);
  const float scale = 1.0f / static_cast<float>(channels), highest = 32767.0f / 32768.0f;
  for (int c = 0; c < channels; c++) {
    const float* in = reinterpret_cast<const float*>(frame->extended_data[c]);
    for (int i = 0; i < count; i++) mix[static_cast<size_t>(i)] += std::clamp(in[i], -1.0f, highest);
  }
  for (float& value : mix) value *= scale;
  if (write) {
    int64_t first = std::clamp<int64_t>(-at, 0, count),
            last = std::clamp<int64_t>(piece->Frames - at, first, count);
    std::copy(mix.begin() + first, mix.begin() + last, piece->Mix + at + first);
  }
  if (kept != nullptr) *kept = std::move(mix);
  return true;
}

// Hands packet `index` to the decoder and keeps what it gives: false where that is not what
// the map says it gives.
bool DecodePacket(CopyPiece* piece, AVCodecContext* decoder, AVPacket* packet, AVFrame* frame,
                  const ogg_packet* oggPacket, int64_t index, int64_t lead) {
  const VorbisPacketMap* map = piece->Map;
  if (gFfmpeg.av_new_packet(packet, static_cast<int>(oggPacket->bytes)) < 0) return false;
  memcpy(packet->data, oggPacket->packet, static_cast<size_t>(oggPacket->bytes));
  bool sent = gFfmpeg.avcodec_send_packet(decoder, packet) >= 0;
  gFfmpeg.av_packet_unref(packet);
  int64_t given = 0, at = map->PacketFrame[static_cast<size_t>(index)];
  bool kept = sent;
  while (kept && gFfmpeg.avcodec_receive_frame(decoder, frame) == 0) {
    std::vector<float>* whole = index == piece->FirstPacket ? &piece->FirstOutput
                                : index == piece->EndPacket ? &piece->NextOutput
                                                            : nullptr;
    kept =
        KeepFrame(piece, frame, at + given, index >= piece->FirstPacket && index < piece->EndPacket, whole);
    given += frame->nb_samples;
    gFfmpeg.av_frame_unref(frame);
  }
  return kept && (index == lead || given == map->PacketFrame[static_cast<size_t>(index) + 1] - at);
}

// Decodes the piece: the packets from two before its first, read from the last page that a
// reader starting there takes no later packet from first, on to the one after its last.
void DecodePiece(CopyPiece* piece) {
  const VorbisPacketMap* map = piece->Map;
  int64_t lead = std::max<int64_t>(0, piece->FirstPacket - LEAD_PACKETS);
  int64_t last = piece->Last ? piece->EndPacket - 1 : piece->EndPacket;
  size_t page =
      static_cast<size_t>(std::upper_bound(map->PageFirstPacket.begin(), map->PageFirstPacket.end(), lead) -
                          map->PageFirstPacket.begin() - 1);
  AVCodecContext* decoder = OpenVorbisDecoder(map);
  AVPacket* packet = gFfmpeg.av_packet_alloc();
  AVFrame* frame = gFfmpeg.av_frame_alloc();
  ogg_sync_state sync;
  ogg_stream_state stream;
  ogg_sync_init(&sync);
  bool streamOpen = false, failed = decoder == nullptr || packet == nullptr || frame == nullptr;
  int64_t index = map->PageFirstPacket[page], read = map->PageOffset[page];
  while (!failed && index <= last) {
    ogg_page oggPage;
    ogg_packet oggPacket;
    int out = streamOpen ? ogg_stream_packetout(&stream, &oggPacket) : 0;
    if (out == 1) {
      failed = index >= lead && !DecodePacket(piece, decoder, packet, frame, &oggPacket, index, lead);
      index++;
    } else if (out < 0) {
      // Where the reader starts, the rest of a packet begun before is passed over.
      failed = index > map->PageFirstPacket[page];
    } else if (ogg_sync_pageout(&sync, &oggPage) == 1) {
      if (!streamOpen) streamOpen = ogg_stream_init(&stream, ogg_page_serialno(&oggPage)) == 0;
      failed = !streamOpen || ogg_stream_pagein(&stream, &oggPage) != 0;
    } else {
      char* buffer = read < piece->FileBytes ? ogg_sync_buffer(&sync, READ_BYTES) : nullptr;
      ssize_t got = buffer != nullptr ? pread(piece->Fd, buffer, READ_BYTES, read) : -1;
      failed = got <= 0 || ogg_sync_wrote(&sync, got) != 0;
      read += got;
    }
  }
  piece->Done = !failed;
  if (streamOpen) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  gFfmpeg.av_frame_free(&frame);
  gFfmpeg.av_packet_free(&packet);
  gFfmpeg.avcodec_free_context(&decoder);
}

}  // namespace

int DecodeVorbisCopy(const VorbisPacketMap* map, int fd, int64_t fileBytes, int64_t frames, int threads,
                     float* mix) {
  int64_t packets = static_cast<int64_t>(map->PacketFrame.size()) - 1;
  int64_t shortest = gStoreTestHooks.SegmentMinFrames > 0 ? gStoreTestHooks.SegmentMinFrames
                                                          : kMinPieceSeconds * map->SampleRate;
  int64_t longest = std::max<int64_t>(1, frames / shortest);
  int count = static_cast<int>(std::min<int64_t>({longest, 2 * static_cast<int64_t>(threads), MAX_PIECES}));
  std::vector<CopyPiece> pieces(static_cast<size_t>(count));
  for (int i = 0; i < count; i++)
    pieces[static_cast<size_t>(i)] = {
        map, fd, fileBytes, frames, mix, packets * i / count, packets * (i + 1) / count, i == count - 1,
        {},  {}, false};
  RunWorkPool(count, std::min(threads, count),
              [&](int64_t i) { DecodePiece(&pieces[static_cast<size_t>(i)]); });
  for (int i = 0; i < count; i++) {
    const CopyPiece& piece = pieces[static_cast<size_t>(i)];
    if (!piece.Done || (i > 0 && piece.FirstOutput != pieces[static_cast<size_t>(i) - 1].NextOutput))
      return -1;
  }
  return 0;
}
