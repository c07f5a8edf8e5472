// The in-process libavcodec peer of the load benchmark: demux, decode with the decoder's
// automatic thread count and convert to 16-bit PCM, as the `ffmpeg` command does.
#include "libavcodec_peer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace {

// Owns each libav object of one decode, so that every early return frees whatever was made so far;
// the free calls accept members that are still null.
struct PeerContext {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  SwrContext* Resampler = nullptr;
  AVPacket* Packet = nullptr;
  AVFrame* Frame = nullptr;
  ~PeerContext() {
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    swr_free(&Resampler);
    avcodec_free_context(&Codec);
    avformat_close_input(&Format);
  }
};

// Converts one decoded frame to interleaved 16-bit samples at the end of `out->Bytes`. The first
// frame sets the channel count, rate and input format that the converter is built with; input and
// output rate are equal, so only the sample format changes.
bool AppendFrame(PeerContext* peer, PeerDecode* out, const AVFrame* frame) {
  if (peer->Resampler == nullptr) {
    out->Channels = frame->ch_layout.nb_channels;
    out->SampleRate = frame->sample_rate;
    AVChannelLayout layout = {};
    if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0) return false;
    int made =
        swr_alloc_set_opts2(&peer->Resampler, &layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (made < 0 || swr_init(peer->Resampler) < 0) return false;
  }
  // This is an upper bound, so the buffer grows to it and is cut back to what was converted: 1152
  // stereo frames of room add 1152 * 4 = 4608 bytes.
  int room = swr_get_out_samples(peer->Resampler, frame->nb_samples);
  if (room <= 0) return room == 0;
  size_t blockBytes = static_cast<size_t>(out->Channels) * 2;
  size_t used = out->Bytes.size();
  out->Bytes.resize(used + static_cast<size_t>(room) * blockBytes);
  uint8_t* target = out->Bytes.data() + used;
  int got = swr_convert(peer->Resampler, &target, room, const_cast<const uint8_t**>(frame->extended_data),
                        frame->nb_samples);
  if (got < 0) return false;
  out->Bytes.resize(used + static_cast<size_t>(got) * blockBytes);
  return true;
}

// Takes frames until the decoder wants another packet or has ended. Emptying it after each packet
// leaves it ready to accept the next one.
bool Drain(PeerContext* peer, PeerDecode* out) {
  while (avcodec_receive_frame(peer->Codec, peer->Frame) == 0) {
    bool ok = AppendFrame(peer, out, peer->Frame);
    av_frame_unref(peer->Frame);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

PeerDecode DecodeWithLibavcodec(const std::string& path) {
  PeerDecode out = {{}, 0, 0, false};
  PeerContext peer;
  av_log_set_level(AV_LOG_QUIET);
  if (avformat_open_input(&peer.Format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(peer.Format, nullptr) < 0)
    return out;
  const AVCodec* codec = nullptr;
  int stream = av_find_best_stream(peer.Format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || (peer.Codec = avcodec_alloc_context3(codec)) == nullptr ||
      avcodec_parameters_to_context(peer.Codec, peer.Format->streams[stream]->codecpar) < 0)
    return out;
  // Must be set before the codec is opened, which is when the threads are created.
  peer.Codec->thread_count = 0;
  if (avcodec_open2(peer.Codec, codec, nullptr) < 0) return out;
  peer.Packet = av_packet_alloc();
  peer.Frame = av_frame_alloc();
  if (peer.Packet == nullptr || peer.Frame == nullptr) return out;
  while (av_read_frame(peer.Format, peer.Packet) >= 0) {
    // Read before the unref below, which resets the packet's fields.
    bool ours = peer.Packet->stream_index == stream;
    if (ours) avcodec_send_packet(peer.Codec, peer.Packet);
    av_packet_unref(peer.Packet);
    if (ours && !Drain(&peer, &out)) return out;
  }
  // A null packet makes the decoder give up the frames it still holds back. `Ok` is set only after
  // these, so every earlier return reports failure.
  avcodec_send_packet(peer.Codec, nullptr);
  out.Ok = Drain(&peer, &out);
  return out;
}
