// FFmpeg for every file the other decoders decline: the first audio stream demuxed from the
// loader's open file, decoded and converted to interleaved 16-bit PCM at its own rate and
// channel count; a long stream with timestamps in checked segments on several threads.
// Every FFmpeg object is freed on every path.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "spectrum/store/internal/ffmpeg_input.h"
#include "spectrum/store/internal/ffmpeg_library.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/mp3_frame.h"
#include "spectrum/store/internal/pcm_buffer.h"
#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/internal/store_decoder.h"
#include "spectrum/store/internal/store_source.h"

namespace {

enum { FFMPEG_MAX_STALLS = 64 };

struct FfmpegDecode;

// What every instance of one file shares; the store's format and the timeline's origin are
// fixed by the first frame of the instance that decodes from the start.
struct FfmpegStream {
  FfmpegDecode* Ready;  // that instance, until the first segment takes it
  const StoreSource* Source;
  int Channels;
  int SampleRate;
  int SampleFormat;
  AVChannelLayout StoreLayout;  // the first frame's, kept so its channels are never remixed
  // Store frame = timestamp in frames of the store's rate - OriginSample, as the second frame
  // of the stream shows it: a decoder may trim the first one without moving its timestamp.
  int64_t OriginSample;
  bool Timed;
};

struct FfmpegDecode {
  FfmpegStream* Stream;
  AVFormatContext* Format;
  AVCodecContext* Codec;
  SwrContext* Resampler;
  AVPacket* Packet;
  AVPacket* Padded;  // the copy of Packet that the decoder is given
  AVFrame* Frame;
  int StreamIndex;
  AVChannelLayout InLayout;  // what the resampler is set up to take
  int InFormat;
  int InRate;
  int64_t PacketsLeft;
  bool Draining;  // the end of the packets has been sent to the decoder
  bool Held;      // Frame is decoded but was refused by a strict read
  // An MP3 packet that is not one frame with room for the decoder's reads has gone to the
  // decoder, whose output from then on may depend on what came long before (mp3_frame.cpp).
  bool Unproven;
  int FramesTaken;
  bool FromStart;               // opened at the stream's start rather than sought
  int64_t TakenPacketPosition;  // in the file, of the packet of the latest frame taken
  int TakenPacketBytes;
  bool Finished;
  int64_t NextSample;  // where the next frame must stand on the timeline, in strict reads
  uint8_t* Pending;    // converted frames not yet handed out
  int64_t PendingCapacity;
  int64_t PendingFrames;
};

void FreeFfmpegDecode(FfmpegDecode* decode) {
  gFfmpeg.av_frame_free(&decode->Frame);
  gFfmpeg.av_packet_free(&decode->Packet);
  gFfmpeg.av_packet_free(&decode->Padded);
  gFfmpeg.swr_free(&decode->Resampler);
  gFfmpeg.av_channel_layout_uninit(&decode->InLayout);
  gFfmpeg.avcodec_free_context(&decode->Codec);
  CloseFfmpegInput(&decode->Format);
  free(decode->Pending);
  free(decode);
}

// Opens the container and the decoder of its first audio stream: 0, or -1 to decline.
int OpenFfmpegStream(FfmpegDecode* decode) {
  if (OpenFfmpegInput(decode->Stream->Source, &decode->Format) != 0) return -1;
  AVFormatContext* format = decode->Format;
  // From here on FFmpeg knows the container: a failure says what is wrong with the file.
  if (gFfmpeg.avformat_find_stream_info(format, nullptr) < 0) return NoteStoreLoadFailure(STORE_LOAD_DAMAGED);
  decode->StreamIndex = -1;
  for (unsigned i = 0; i < format->nb_streams && decode->StreamIndex < 0; i++)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      decode->StreamIndex = static_cast<int>(i);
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
  decode->Padded = gFfmpeg.av_packet_alloc();
  decode->Frame = gFfmpeg.av_frame_alloc();
  if (decode->Packet == nullptr || decode->Padded == nullptr || decode->Frame == nullptr)
    return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  for (unsigned i = 0; i < format->nb_streams; i++)
    if (static_cast<int>(i) != decode->StreamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  // Every packet read from a file takes at least one of its bytes; a demuxer that goes on
  // making packets past that count is not reading the file any more and is stopped.
  decode->PacketsLeft = decode->Stream->Source->FileBytes + 65536;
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
  int result = gFfmpeg.swr_alloc_set_opts2(
      &decode->Resampler, &decode->Stream->StoreLayout, AV_SAMPLE_FMT_S16, decode->Stream->SampleRate, &in,
      static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
  gFfmpeg.av_channel_layout_uninit(&in);
  if (result < 0 || gFfmpeg.swr_init(decode->Resampler) < 0) return -1;
  return 0;
}

// Appends `frame` (or, when null, what the resampler still holds) to the pending frames: the
// frames added, or -1.
int ConvertFrame(FfmpegDecode* decode, const AVFrame* frame) {
  if (decode->Resampler == nullptr) return 0;
  int inFrames = frame != nullptr ? frame->nb_samples : 0;
  int outFrames = gFfmpeg.swr_get_out_samples(decode->Resampler, inFrames);
  if (outFrames <= 0) return outFrames;
  int64_t blockBytes = static_cast<int64_t>(decode->Stream->Channels) * 2;
  int64_t needed = decode->PendingFrames + outFrames;
  if (needed > decode->PendingCapacity) {
    void* grown = realloc(decode->Pending, static_cast<size_t>(needed * blockBytes));
    if (grown == nullptr) return -1;
    decode->Pending = static_cast<uint8_t*>(grown);
    decode->PendingCapacity = needed;
  }
  uint8_t* out = decode->Pending + decode->PendingFrames * blockBytes;
  int got = gFfmpeg.swr_convert(
      decode->Resampler, &out, outFrames,
      frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inFrames);
  if (got < 0) return -1;
  decode->PendingFrames += got;
  return got;
}

int64_t SampleOfFrame(const FfmpegDecode* decode, const AVFrame* frame) {
  AVRational timeBase = decode->Format->streams[decode->StreamIndex]->time_base;
  return gFfmpeg.av_rescale_q(frame->pts, timeBase, AVRational{1, decode->Stream->SampleRate});
}

// In a strict read a frame must keep the store's format and stand on the timeline right
// after the previous one; the first frame of an instance fixes where it starts.
int CheckStrictFrame(FfmpegDecode* decode, const AVFrame* frame, bool first) {
  FfmpegStream* stream = decode->Stream;
  if (frame->format != stream->SampleFormat || frame->sample_rate != stream->SampleRate ||
      gFfmpeg.av_channel_layout_compare(&frame->ch_layout, &stream->StoreLayout) != 0 ||
      frame->pts == AV_NOPTS_VALUE || decode->Unproven)
    return SEGMENT_READ_IRREGULAR;
  if (!stream->Timed && decode == stream->Ready && decode->FramesTaken == 1) {
    stream->OriginSample = SampleOfFrame(decode, frame) - decode->NextSample;
    stream->Timed = true;
  }
  if (!stream->Timed) return SEGMENT_READ_IRREGULAR;
  // An instance from the start stands where one pass does, whatever its first timestamp says.
  if (first && decode->FromStart) {
    decode->NextSample = frame->nb_samples;
    return 0;
  }
  int64_t sample = SampleOfFrame(decode, frame) - stream->OriginSample;
  if (!first && sample != decode->NextSample) return SEGMENT_READ_IRREGULAR;
  decode->NextSample = sample + frame->nb_samples;
  return 0;
}

// Takes a decoded frame into the pending frames; the first one of the stream fixes the
// store's format, and a later change of layout or rate is resampled to it (or, in a strict
// read, stops the instance).
int TakeFrame(FfmpegDecode* decode, const AVFrame* frame, bool strict) {
  if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0) return 0;
  FfmpegStream* stream = decode->Stream;
  bool sameInput = decode->Resampler != nullptr && frame->format == decode->InFormat &&
                   frame->sample_rate == decode->InRate &&
                   gFfmpeg.av_channel_layout_compare(&frame->ch_layout, &decode->InLayout) == 0;
  if (strict && stream->Channels > 0 && CheckStrictFrame(decode, frame, decode->Resampler == nullptr) != 0)
    return SEGMENT_READ_IRREGULAR;
  if (!sameInput) {
    if (stream->Channels == 0) {
      stream->Channels = frame->ch_layout.nb_channels;
      stream->SampleRate = frame->sample_rate;
      stream->SampleFormat = frame->format;
      if (stream->Channels > 255 || CopyNamedLayout(&stream->StoreLayout, frame) < 0) return -1;
      decode->NextSample = frame->nb_samples;
    } else if (decode->Resampler != nullptr && ConvertFrame(decode, nullptr) < 0) {
      return -1;
    }
    if (ConfigureResampler(decode, frame) != 0) return -1;
  }
  decode->FramesTaken++;
  decode->TakenPacketPosition = frame->pkt_pos;
  decode->TakenPacketBytes = frame->pkt_size;
  return ConvertFrame(decode, frame) < 0 ? -1 : 0;
}

// Gives the decoder a copy of the packet followed by zeros. A demuxer may hand out a packet
// that lies inside a larger read, followed by whatever the file holds next or by nothing,
// depending on where the reading started; a damaged frame that the decoder reads past its end
// must meet the same bytes in an instance sought to it as in one pass. An MP3 frame cut short
// (the last one of a file cut off) is given its missing bytes as zeros, so that it too is
// decoded from its own bytes alone. 0, or -1 without memory.
int SendPaddedPacket(FfmpegDecode* decode) {
  const AVPacket* packet = decode->Packet;
  AVPacket* padded = decode->Padded;
  bool mp3 = decode->Codec->codec_id == AV_CODEC_ID_MP3;
  bool roomy = false;
  int64_t length = mp3 ? ReadMp3FrameLength(packet->data, packet->size, &roomy) : 0;
  int sent = length > packet->size ? static_cast<int>(length) : packet->size;
  if (mp3 && (length != sent || !roomy)) decode->Unproven = true;
  if (gFfmpeg.av_new_packet(padded, sent) < 0 || gFfmpeg.av_packet_copy_props(padded, packet) < 0) {
    gFfmpeg.av_packet_unref(padded);
    return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  }
  if (packet->size > 0) memcpy(padded->data, packet->data, static_cast<size_t>(packet->size));
  memset(padded->data + packet->size, 0, static_cast<size_t>(sent - packet->size));
  gFfmpeg.avcodec_send_packet(decode->Codec, padded);
  gFfmpeg.av_packet_unref(padded);
  return 0;
}

// Feeds the decoder its next packet of the stream, or the end once the packets run out; a
// damaged packet is skipped, as a player would. 0, or -1 without memory.
int FeedDecoder(FfmpegDecode* decode) {
  int stalls = 0;
  while (decode->PacketsLeft-- > 0) {
    int result = gFfmpeg.av_read_frame(decode->Format, decode->Packet);
    if (result == AVERROR(EAGAIN) && ++stalls < FFMPEG_MAX_STALLS) continue;
    if (result < 0) break;
    stalls = 0;
    bool ours = decode->Packet->stream_index == decode->StreamIndex;
    result = ours ? SendPaddedPacket(decode) : 0;
    gFfmpeg.av_packet_unref(decode->Packet);
    if (ours) return result;
  }
  gFfmpeg.avcodec_send_packet(decode->Codec, nullptr);
  decode->Draining = true;
  return 0;
}

// Decodes until `frames` decoded frames have been taken in all, or at least one is pending:
// 1, 0 at the end, or a read code.
int DecodeFrames(FfmpegDecode* decode, bool strict, int frames) {
  while ((decode->PendingFrames == 0 || decode->FramesTaken < frames) && !decode->Finished) {
    int result = decode->Held ? 0 : gFfmpeg.avcodec_receive_frame(decode->Codec, decode->Frame);
    if (result == 0) {
      result = TakeFrame(decode, decode->Frame, strict);
      // A refused frame waits for the read that goes on as one pass would.
      decode->Held = result == SEGMENT_READ_IRREGULAR;
      if (!decode->Held) gFfmpeg.av_frame_unref(decode->Frame);
      if (result != 0) return result;
    } else if (!decode->Draining) {
      if (FeedDecoder(decode) != 0) return -1;
    } else {
      decode->Finished = true;
      if (ConvertFrame(decode, nullptr) < 0) return -1;
    }
  }
  return decode->PendingFrames > 0 ? 1 : 0;
}

int DecodeMore(FfmpegDecode* decode, bool strict) { return DecodeFrames(decode, strict, 0); }

int64_t ReadFfmpegInstance(void* opaque, uint8_t* out, int64_t maxFrames, bool strict) {
  FfmpegDecode* decode = static_cast<FfmpegDecode*>(opaque);
  int result = DecodeMore(decode, strict);
  if (result <= 0) return result;
  int64_t blockBytes = static_cast<int64_t>(decode->Stream->Channels) * 2;
  int64_t frames = decode->PendingFrames < maxFrames ? decode->PendingFrames : maxFrames;
  memcpy(out, decode->Pending, static_cast<size_t>(frames * blockBytes));
  decode->PendingFrames -= frames;
  // What is left moves to the front, where the next converted frames join it.
  if (decode->PendingFrames > 0)
    memmove(decode->Pending, decode->Pending + frames * blockBytes,
            static_cast<size_t>(decode->PendingFrames * blockBytes));
  return frames;
}

void CloseFfmpegInstance(void* opaque) { FreeFfmpegDecode(static_cast<FfmpegDecode*>(opaque)); }

// The packet the latest frame came from, by place and size: a demuxer that found other frame
// boundaries in a damaged stretch gives other packets. An MP3 instance sought into the stream
// decodes its first frame without the bit reservoir that frame draws on and its second over
// what the first left to overlap; only from its third on does it decode as one pass does, and
// until then its marker is one that no settled instance gives.
int64_t MarkFfmpegInstance(void* opaque) {
  const FfmpegDecode* decode = static_cast<FfmpegDecode*>(opaque);
  if (!decode->FromStart && decode->Codec->codec_id == AV_CODEC_ID_MP3 && decode->FramesTaken < 3)
    return INT64_MIN;
  return static_cast<int64_t>((static_cast<uint64_t>(decode->TakenPacketPosition) << 24 ^
                               static_cast<uint64_t>(decode->TakenPacketBytes)) &
                              static_cast<uint64_t>(INT64_MAX));
}

FfmpegDecode* OpenFfmpegDecode(FfmpegStream* stream) {
  FfmpegDecode* decode = static_cast<FfmpegDecode*>(calloc(1, sizeof(FfmpegDecode)));
  if (decode == nullptr) return nullptr;
  decode->Stream = stream;
  if (OpenFfmpegStream(decode) != 0) {
    FreeFfmpegDecode(decode);
    return nullptr;
  }
  return decode;
}

// An instance from the start, or one sought to shortly before `frame` whose first decoded
// frame tells where on the timeline it stands.
void* OpenFfmpegInstance(void* context, int64_t frame, int64_t* firstFrame) {
  FfmpegStream* stream = static_cast<FfmpegStream*>(context);
  *firstFrame = 0;
  if (frame == 0 && stream->Ready != nullptr) {
    FfmpegDecode* ready = stream->Ready;
    stream->Ready = nullptr;
    return ready;
  }
  FfmpegDecode* decode = OpenFfmpegDecode(stream);
  if (decode != nullptr) decode->FromStart = frame == 0;
  if (decode == nullptr || frame == 0) return decode;
  AVRational timeBase = decode->Format->streams[decode->StreamIndex]->time_base;
  int64_t target =
      gFfmpeg.av_rescale_q(frame + stream->OriginSample, AVRational{1, stream->SampleRate}, timeBase);
  if (!stream->Timed ||
      gFfmpeg.av_seek_frame(decode->Format, decode->StreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 ||
      DecodeMore(decode, true) <= 0) {
    FreeFfmpegDecode(decode);
    return nullptr;
  }
  *firstFrame = decode->NextSample - decode->PendingFrames;
  return decode;
}

// Whether a stretch of agreeing output proves this decoder's state equal to that of one pass:
// true for decoders whose frames stand alone (PCM, FLAC, ALAC) and for MP3 in floating point,
// whose state is the last frames' data for as long as its packets are whole frames (a sought
// instance stops at the first that is not: mp3_frame.cpp). Not for AAC, whose noise
// substitution draws on a generator that every frame before has moved on, nor for the
// fixed-point MPEG audio decoders, which carry their rounding error from sample to sample, nor
// for codecs unknown.
bool HasConvergingDecoder(const AVCodecContext* codec) {
  AVCodecID id = codec->codec_id;
  if (id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT) return true;
  if (id == AV_CODEC_ID_FLAC || id == AV_CODEC_ID_ALAC) return true;
  return id == AV_CODEC_ID_MP3 && codec->sample_fmt == AV_SAMPLE_FMT_FLTP;
}

// Decodes the stream whose first instance is ready, `frames` long by its container (0 when
// unknown), into a store: its handle, or -1.
SampleStoreHandle DecodeFfmpegPcm(FfmpegStream* stream, const StoreSource* source, int64_t frames) {
  const FfmpegDecode* first = stream->Ready;
  int64_t blockBytes = static_cast<int64_t>(stream->Channels) * 2;
  // Cuts need timestamps and seeking.
  bool splittable = HasConvergingDecoder(first->Codec) && stream->Timed &&
                    !(first->Format->iformat->flags & AVFMT_NOTIMESTAMPS) &&
                    (first->Format->pb->seekable & AVIO_SEEKABLE_NORMAL);
  SegmentCodec codec = {stream,
                        blockBytes,
                        stream->SampleRate,
                        OpenFfmpegInstance,
                        ReadFfmpegInstance,
                        CloseFfmpegInstance,
                        MarkFfmpegInstance};
  return DecodeSegmentedStore(source, &codec, frames, splittable, true);
}

}  // namespace

SampleStoreHandle DecodeFfmpegStore(const StoreSource* source) {
  const char* reason = "";
  if (PrepareFfmpegForFile(source->FileBytes, &reason) != 0) {
    // The last decoder: without it the file has none, and the failure's text says why.
    std::string text = std::string("FFmpeg's libraries did not load (") + reason + ")";
    NoteStoreLoadFailureText(STORE_LOAD_NO_DECODER, text.c_str());
    return STORE_DECODER_DECLINED;
  }
  // Opening the libraries maps a good part of the address space a limit leaves.
  BeginLoadBudget();
  FfmpegStream stream = {};
  stream.Source = source;
  FfmpegDecode* first = OpenFfmpegDecode(&stream);
  if (first == nullptr) return STORE_DECODER_DECLINED;
  first->FromStart = true;
  // The first two frames fix the store's format and the timeline before segments are
  // planned; the instance that decoded them goes on as the first segment.
  stream.Ready = first;
  int result = DecodeFrames(first, true, 2);
  SampleStoreHandle handle = result == SEGMENT_READ_FAILED ? -1 : STORE_DECODER_DECLINED;
  if (stream.Channels > 0 && handle != -1) {
    int64_t blockBytes = static_cast<int64_t>(stream.Channels) * 2;
    AVStream* avStream = first->Format->streams[first->StreamIndex];
    int64_t frames = 0;
    if (avStream->duration > 0)
      frames = BelieveStatedFrames(
          gFfmpeg.av_rescale_q(avStream->duration, avStream->time_base, AVRational{1, stream.SampleRate}),
          blockBytes, source->FileBytes);
    // A length guessed from the bit rate can be far off either way; only a stated one refuses
    // the file before it is decoded, and the buffer's budget stops the rest as they grow.
    bool stated = first->Format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    bool refused = stated && CheckPromisedFrames(frames, blockBytes) != 0;
    handle = refused ? -1 : DecodeFfmpegPcm(&stream, source, frames);
  }
  if (stream.Ready != nullptr) FreeFfmpegDecode(stream.Ready);
  gFfmpeg.av_channel_layout_uninit(&stream.StoreLayout);
  return handle;
}
