// The decoders the loader tries in turn. Each reads the source from its start and either makes
// the store (its handle), declines the file so the next one may try, or fails outright (-1: out
// of memory, or the file stopped being readable).
#pragma once

#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/internal/store_source.h"
#include "spectrum/store/internal/vorbis_packets.h"
#include "spectrum/store/sample_store.h"

enum { STORE_DECODER_DECLINED = -2 };

SampleStoreHandle ReadWaveStore(const StoreSource* source);
SampleStoreHandle DecodeVorbisStore(const StoreSource* source);
SampleStoreHandle DecodeOpusStore(const StoreSource* source);
SampleStoreHandle DecodeFfmpegStore(const StoreSource* source);

// A stream that a store can decode in stretches: the decoder's instances (those it decodes
// segments with), the format and length of its one link, and how long an instance must have
// decoded before its output owes nothing to where it was opened.
struct StretchStream {
  SegmentCodec Codec;
  int Channels;
  int64_t Frames;  // as the stream's last timestamp states them
  int64_t LeadInFrames;
  int64_t CheckFrames;  // the last of the lead-in, which two instances must agree on
  void (*FreeContext)(void* context);
  VorbisPacketMap Packets;
};

// Opens the source for stretches where vorbisfile takes the file and can seek in it as one pass
// reads it (one link of whole pages and packets, its length stated and within the load's
// budget): 0; STORE_DECODER_DECLINED where vorbisfile does not take the file; -1 where it does
// but the file must be decoded whole.
int OpenVorbisStretches(const StoreSource* source, StretchStream* stream);
