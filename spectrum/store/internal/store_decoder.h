// The decoders the loader tries in turn. Each reads the source from its start and either makes
// the store (its handle), declines the file so the next one may try, or fails outright (-1: out
// of memory, or the file stopped being readable).
#pragma once

#include "spectrum/store/internal/store_source.h"
#include "spectrum/store/sample_store.h"

enum { STORE_DECODER_DECLINED = -2 };

SampleStoreHandle ReadWaveStore(const StoreSource* source);
SampleStoreHandle DecodeVorbisStore(const StoreSource* source);
SampleStoreHandle DecodeOpusStore(const StoreSource* source);
SampleStoreHandle DecodeFfmpegStore(const StoreSource* source);
