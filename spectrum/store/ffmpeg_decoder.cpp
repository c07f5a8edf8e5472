// FFmpeg for every file the other decoders decline: the first audio stream demuxed from the
// loader's open file, decoded and converted to interleaved 16-bit PCM at its own rate and
// channel count. Every FFmpeg object is freed on every path.
#include <climits>
#include <string>

#include "spectrum/store/ffmpeg_input.h"
#include "spectrum/store/ffmpeg_library.h"
#include "spectrum/store/store_decoder.h"

namespace {

enum { FFMPEG_MAX_STALLS = 64 };

// FFmpeg's demuxers allocate some blocks at sizes read from the file (a RIFF LIST chunk's
// text, say); no block may exceed what the file could need, so a small file claiming
// gigabytes cannot make FFmpeg allocate and zero them.
constexpr int64_t kFfmpegMinBlockLimit = int64_t(64) << 20;

struct FfmpegDecode {
  int64_t FileBytes;
  AVFormatContext* Format;
  AVCodecContext* Codec;
  SwrContext* Resampler;
  AVPacket* Packet;
  AVFrame* Frame;
  int StreamIndex;
  int Channels;
  int SampleRate;
  AVChannelLayout StoreLayout;  // the first frame's, kept so its channels are never remixed
  AVChannelLayout InLayout;     // what the resampler is set up to take
  int InFormat;
  int InRate;
  PcmBuffer Pcm;
};

void FreeFfmpegDecode(FfmpegDecode* decode) {
  gFfmpeg.av_frame_free(&decode->Frame);
  gFfmpeg.av_packet_free(&decode->Packet);
  gFfmpeg.swr_free(&decode->Resampler);
  gFfmpeg.av_channel_layout_uninit(&decode->InLayout);
  gFfmpeg.av_channel_layout_uninit(&decode->StoreLayout);
  gFfmpeg.avcodec_free_context(&decode->Codec);
  CloseFfmpegInput(&decode->Format);
  FreePcmBuffer(&decode->Pcm);
}

// Opens the container and the decoder of its first audio stream: 0, or -1 to decline.
int OpenFfmpegStream(FfmpegDecode* decode, const StoreSource* source) {
  if (OpenFfmpegInput(source, &decode->Format) != 0) return -1;
  AVFormatContext* format = decode->Format;
  // From here on FFmpeg knows the container: a failure says what is wrong with the file.
  if (gFfmpeg.avformat_find_stream_info(format, nullptr) < 0) return NoteStoreLoadFailure(STORE_LOAD_DAMAGED);
  decode->StreamIndex = -1;
  for (unsigned i = 0; i < format->nb_streams && decode->StreamIndex < 0; i++)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) decode->StreamIndex = int(i);
  if (decode->StreamIndex < 0) return NoteStoreLoadFailure(STORE_LOAD_NO_DECODER);
  AVStream* stream = format->streams[decode->StreamIndex];
  const AVCodec* codec = gFfmpeg.avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return NoteStoreLoadFailure(STORE_LOAD_NO_DECODER);
  if ((decode->Codec = gFfmpeg.avcodec_alloc_context3(codec)) == nullptr)
    return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  if (gFfmpeg.avcodec_parameters_to_context(decode->Codec, stream->codecpar) < 0)
    return NoteStoreLoadFailure(STORE_LOAD_DAMAGED);
  decode->Codec->thread_count = 1;
  if (gFfmpeg.avcodec_open2(decode->Codec, codec, nullptr) < 0)
    return NoteStoreLoadFailure(STORE_LOAD_DAMAGED);
  decode->Packet = gFfmpeg.av_packet_alloc();
  decode->Frame = gFfmpeg.av_frame_alloc();
  if (decode->Packet == nullptr || decode->Frame == nullptr)
    return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  for (unsigned i = 0; i < format->nb_streams; i++)
    if (int(i) != decode->StreamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  return 0;
}

// The frame's channel layout, or the usual one for its channel count when it names none.
int CopyNamedLayout(AVChannelLayout* layout, const AVFrame* frame) {
  if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
    return gFfmpeg.av_channel_layout_copy(layout, &frame->ch_layout);
  gFfmpeg.av_channel_layout_default(layout, frame->ch_layout.nb_channels);
  return 0;
}

// Sets the resampler to turn this frame's layout into the store's, which the first frame fixed.
int ConfigureResampler(FfmpegDecode* decode, const AVFrame* frame) {
  gFfmpeg.av_channel_layout_uninit(&decode->InLayout);
  if (gFfmpeg.av_channel_layout_copy(&decode->InLayout, &frame->ch_layout) < 0) return -1;
  decode->InFormat = frame->format;
  decode->InRate = frame->sample_rate;
  AVChannelLayout in = {};
  if (CopyNamedLayout(&in, frame) < 0) return -1;
  gFfmpeg.swr_free(&decode->Resampler);
  int result = gFfmpeg.swr_alloc_set_opts2(&decode->Resampler, &decode->StoreLayout, AV_SAMPLE_FMT_S16,
                                           decode->SampleRate, &in, AVSampleFormat(frame->format),
                                           frame->sample_rate, 0, nullptr);
  gFfmpeg.av_channel_layout_uninit(&in);
  if (result < 0 || gFfmpeg.swr_init(decode->Resampler) < 0) return -1;
  return 0;
}

// Appends `frame` (or, when null, what the resampler still holds) to the PCM: 0, or -1.
int ConvertFrame(FfmpegDecode* decode, const AVFrame* frame) {
  if (decode->Resampler == nullptr) return 0;
  int inFrames = frame != nullptr ? frame->nb_samples : 0;
  int outFrames = gFfmpeg.swr_get_out_samples(decode->Resampler, inFrames);
  if (outFrames < 0) return -1;
  int64_t blockBytes = int64_t(decode->Channels) * 2;
  if (outFrames == 0) return 0;
  if (ReservePcmBuffer(&decode->Pcm, int64_t(outFrames) * blockBytes) != 0) return -1;
  uint8_t* out = decode->Pcm.Bytes + decode->Pcm.Size;
  int got = gFfmpeg.swr_convert(
      decode->Resampler, &out, outFrames,
      frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inFrames);
  if (got < 0) return -1;
  decode->Pcm.Size += int64_t(got) * blockBytes;
  return 0;
}

// Takes a decoded frame into the PCM; the first one fixes the store's format, and a later
// change of layout or rate is resampled to it.
int TakeFrame(FfmpegDecode* decode, const AVFrame* frame) {
  if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0) return 0;
  bool sameInput = decode->Resampler != nullptr && frame->format == decode->InFormat &&
                   frame->sample_rate == decode->InRate &&
                   gFfmpeg.av_channel_layout_compare(&frame->ch_layout, &decode->InLayout) == 0;
  if (!sameInput) {
    if (decode->Resampler == nullptr) {
      decode->Channels = frame->ch_layout.nb_channels;
      decode->SampleRate = frame->sample_rate;
      if (decode->Channels > 255 || CopyNamedLayout(&decode->StoreLayout, frame) < 0) return -1;
    } else if (ConvertFrame(decode, nullptr) != 0) {
      return -1;
    }
    if (ConfigureResampler(decode, frame) != 0) return -1;
  }
  return ConvertFrame(decode, frame);
}

// Receives every frame the decoder has ready: 0, or -1 when memory or conversion fails.
int DrainDecoder(FfmpegDecode* decode) {
  for (;;) {
    int result = gFfmpeg.avcodec_receive_frame(decode->Codec, decode->Frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
    if (result < 0) return 0;
    result = TakeFrame(decode, decode->Frame);
    gFfmpeg.av_frame_unref(decode->Frame);
    if (result != 0) return -1;
  }
}

// Decodes the stream to its end; a damaged packet is skipped, as a player would.
int DecodeFfmpegFrames(FfmpegDecode* decode) {
  AVStream* stream = decode->Format->streams[decode->StreamIndex];
  int64_t rate = stream->codecpar->sample_rate;
  int channels = stream->codecpar->ch_layout.nb_channels;
  if (stream->duration > 0 && rate > 0 && channels > 0) {
    int64_t frames = gFfmpeg.av_rescale_q(stream->duration, stream->time_base, AVRational{1, int(rate)});
    // A length guessed from the bit rate can be far off either way; only a stated one refuses
    // the file before it is decoded, and the buffer's budget stops the rest as they grow.
    if (decode->Format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE &&
        CheckPromisedFrames(frames, int64_t(channels) * 2) != 0)
      return -1;
    HintPcmBuffer(&decode->Pcm, frames, int64_t(channels) * 2, decode->FileBytes);
  }
  // Every packet read from a file takes at least one of its bytes; a demuxer that goes on
  // making packets past that count is not reading the file any more and is stopped.
  int64_t packetsLeft = decode->FileBytes + 65536;
  int stalls = 0;
  while (packetsLeft-- > 0) {
    int result = gFfmpeg.av_read_frame(decode->Format, decode->Packet);
    if (result == AVERROR(EAGAIN) && ++stalls < FFMPEG_MAX_STALLS) continue;
    if (result < 0) break;
    stalls = 0;
    if (decode->Packet->stream_index == decode->StreamIndex)
      result = gFfmpeg.avcodec_send_packet(decode->Codec, decode->Packet);
    gFfmpeg.av_packet_unref(decode->Packet);
    if (result >= 0 && DrainDecoder(decode) != 0) return -1;
  }
  if (gFfmpeg.avcodec_send_packet(decode->Codec, nullptr) >= 0 && DrainDecoder(decode) != 0) return -1;
  return ConvertFrame(decode, nullptr);
}

}  // namespace

SampleStoreHandle DecodeFfmpegStore(const StoreSource* source) {
  const char* reason = "";
  if (OpenFfmpegLibrary(&reason) == nullptr) {
    // The last decoder: without it the file has none, and the failure's text says why.
    std::string text = std::string("FFmpeg's libraries did not load (") + reason + ")";
    NoteStoreLoadFailureText(STORE_LOAD_NO_DECODER, text.c_str());
    return STORE_DECODER_DECLINED;
  }
  gFfmpeg.av_log_set_level(AV_LOG_QUIET);
  int64_t blockLimit = source->FileBytes > INT_MAX / 4 ? INT_MAX : source->FileBytes * 4;
  gFfmpeg.av_max_alloc(size_t(blockLimit > kFfmpegMinBlockLimit ? blockLimit : kFfmpegMinBlockLimit));
  FfmpegDecode decode = {};
  decode.FileBytes = source->FileBytes;
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  if (OpenFfmpegStream(&decode, source) == 0) {
    if (DecodeFfmpegFrames(&decode) != 0) handle = -1;
    else if (decode.Pcm.Size >= int64_t(decode.Channels) * 2 && decode.Channels > 0)
      handle = FinishPcmBuffer(&decode.Pcm, uint16_t(decode.Channels), uint32_t(decode.SampleRate));
    else NoteStoreLoadFailure(STORE_LOAD_DAMAGED);
  }
  FreeFfmpegDecode(&decode);
  return handle;
}
