// Sound files given a large tag block, for the tests and benchmarks: comments of distinct
// names added as a FLAC stream's own blocks or to an Ogg stream's comment header, and ID3v2
// tags of as many frames put before a file's bytes. The encoded audio is left as it was.
#pragma once

#include <cstdint>
#include <vector>

// The FLAC stream with a comment block of `comments` comments "TAGnnnnnn=value n" and, with
// `picture`, a picture block of a PNG of one pixel, both right after its STREAMINFO; empty
// when it does not begin with one.
std::vector<uint8_t> AddFlacTagBlocks(const std::vector<uint8_t>& flac, int comments, bool picture);
// The Ogg Vorbis or Ogg Opus stream with `comments` such comments after those of its comment
// header, its pages after the headers renumbered; empty when its headers are not found.
std::vector<uint8_t> AddOggComments(const std::vector<uint8_t>& ogg, int comments);
// `file` after an ID3v2 tag of `version` (3 or 4) with header flags `flags` (0x40 writes an
// extended header, 0x10 a footer in version 4) and `frames` TXXX frames of distinct names.
std::vector<uint8_t> AddId3Tag(const std::vector<uint8_t>& file, int frames, int version, uint8_t flags);
