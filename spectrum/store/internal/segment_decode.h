// One long stream decoded in segments on several threads into its place in the store, each
// segment started early and its first frames checked bit for bit against its predecessor's
// last ones, so that the result is always what one pass from the start would have made.
#pragma once

#include <cstdint>

#include "spectrum/store/internal/store_source.h"

enum {
  SEGMENT_READ_FAILED = -1,     // out of memory or cancelled: the load fails
  SEGMENT_READ_IRREGULAR = -2,  // strict reads only: a hole, a format change, a timestamp off
};

// What a decoder offers the scheduler: instances it can open at a frame, each yielding
// consecutive frames of 16-bit PCM from a known position.
struct SegmentCodec {
  void* Context;
  int64_t BlockBytes;
  int64_t SampleRate;
  // A new instance whose output starts at *firstFrame, at or before `frame` (exactly 0 for
  // frame 0, where it must be the one-pass decode itself); null when it cannot be opened.
  void* (*Open)(void* context, int64_t frame, int64_t* firstFrame);
  // Up to `maxFrames` frames into `out`: how many, 0 at the stream's end, or one of the codes
  // above. A strict read stops where a segment's position could stop matching the stream's;
  // a non-strict one goes on as one pass would.
  int64_t (*Read)(void* instance, uint8_t* out, int64_t maxFrames, bool strict);
  void (*Close)(void* instance);
  // Where in the file the instance's latest frames came from: two instances at one frame
  // agree only where this agrees too, so neither a demuxer that found other frame boundaries
  // in a damaged stretch nor a seek into the other copy of a repeated stretch can pass for
  // the one-pass decode.
  int64_t (*Marker)(void* instance);
};

// Decodes the whole stream into a store of 16-bit PCM: its handle, or -1 when it fails.
// `promisedFrames` (0 or less when unknown, and believed as BelieveStatedFrames does) sizes
// the buffer and measures the progress; a stream that is not `splittable` by its decoder's own
// terms, whose length does not fit the load's budget, or too short to split, is decoded in one
// pass on the calling thread. A
// stream that gives not one frame fails as damaged where `emptyIsDamaged`.
SampleStoreHandle DecodeSegmentedStore(const StoreSource* source, const SegmentCodec* codec,
                                       int64_t promisedFrames, bool splittable, bool emptyIsDamaged);
