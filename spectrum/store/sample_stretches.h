// A store whose frames are decoded only where they are asked for, by the decoder that
// LoadSampleStore would decode the file with: for a tool that reads a few seconds of a long
// file. Each stretch holds the bytes of the store loaded whole: it is decoded by an instance
// of the store's decoder that two instances opened at different earlier frames agree with,
// bit for bit, before the stretch, in a file whose pages are one whole stream. Files of other
// kinds are not read in stretches: the caller loads them whole.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

struct SampleStretches;

// Opens the file at `path` for stretches: null where it is to be loaded whole (LoadSampleStore
// then decodes it or refuses it as it would anyway). The store's format fields and frame count
// are those of the store loaded whole; its samples read as silence until they are prepared.
SampleStretches* OpenSampleStretches(const char* path);
const SampleStore* GetStretchedStore(const SampleStretches* stretches);
// Makes frames [from, from + count) of `store` (those of them inside it) hold the store's own
// bytes: at once for a store loaded whole; for one read in stretches, by decoding those not
// decoded yet. Safe on several threads at once. 0, or -1 where the file can no longer be read.
int PrepareSampleStoreFrames(const SampleStore* store, int64_t from, int64_t count);
// Decodes the whole stream with FFmpeg's Vorbis decoder, in pieces on up to `threads` threads,
// mixed to one channel (each held within the range of 16-bit samples first, as the store holds
// it) into `mix`, the store's frame count long: for an analysis of the sound beside the store,
// FFmpeg taking less than half of vorbisfile's time. Its frames stand where the store's stand,
// but FFmpeg rounds otherwise than libvorbis, by about a 16-bit step in a sample or so in a
// thousand. 0, or -1 where FFmpeg cannot decode it so.
int DecodeStretchesWithFfmpeg(const SampleStretches* stretches, int threads, float* mix);
void CloseSampleStretches(SampleStretches* stretches);
