// An Ogg Vorbis stream decoded whole by FFmpeg's Vorbis decoder in pieces side by side, every
// frame placed by the stream's own packet count, and mixed to one channel.
#pragma once

#include <cstdint>

#include "spectrum/store/internal/vorbis_packets.h"

// Decodes the stream that `map` maps, in the file of `fileBytes` at `fd`, into `mix` (`frames`
// frames): 0, or -1 where FFmpeg's decoder is missing or gives other than the map says.
int DecodeVorbisCopy(const VorbisPacketMap* map, int fd, int64_t fileBytes, int64_t frames, int threads,
                     float* mix);
