// The metadata blocks of a FLAC file, walked as they stand, and a copy of the file with its
// Vorbis comment block replaced: every other byte, the audio frames among them, copied as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

enum { FLAC_BLOCK_VORBIS_COMMENT = 4 };

struct FlacBlock {
  uint8_t Type;
  int64_t Offset;  // of the block's 4-byte header
  uint32_t Size;   // of its body
};

struct FlacLayout {
  int64_t MagicAt;  // "fLaC", after an ID3v2 tag some writers put first
  std::vector<FlacBlock> Blocks;
  int64_t AudioAt;  // the first byte after the last block
};

// Lists the blocks: 0, or -1 when the file is no FLAC stream whose blocks lie inside it.
int ListFlacBlocks(FILE* file, int64_t fileBytes, FlacLayout* layout);
// Writes `in` to `out` with `comments` as its one Vorbis comment block, in the place of the
// first one or after the stream information: 0, or -1.
int CopyFlacWithComments(FILE* in, int64_t inBytes, const FlacLayout& layout,
                         const std::vector<uint8_t>& comments, FILE* out);
