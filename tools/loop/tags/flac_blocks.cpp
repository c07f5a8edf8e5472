// FLAC metadata blocks: a one-byte type with the last-block flag and a 24-bit big-endian size
// each, trusting no size past the end of the file.
#include "tools/loop/tags/internal/flac_blocks.h"

#include <cstring>

#include "base/regular_file.h"
#include "tools/loop/files/file_bytes.h"
#include "tools/loop/tags/tag_fields.h"
#include "tools/loop/tags/wave_chunks.h"

namespace {

enum {
  FLAC_LAST_BLOCK = 0x80,
  FLAC_MOST_BLOCK_BYTES = 0xffffff,
  FLAC_MOST_BLOCKS = 4096,  // far more than any writer makes; a run of empty blocks is damage
  ID3_HEADER_BYTES = 10,
};

void PutBlockHeader(uint8_t* header, uint8_t type, bool last, uint32_t size) {
  header[0] = static_cast<uint8_t>(type | (last ? FLAC_LAST_BLOCK : 0));
  header[1] = static_cast<uint8_t>(size >> 16);
  header[2] = static_cast<uint8_t>(size >> 8);
  header[3] = static_cast<uint8_t>(size);
}

}  // namespace

int ListFlacBlocks(FILE* file, int64_t fileBytes, FlacLayout* layout) {
  layout->Blocks.clear();
  uint8_t head[ID3_HEADER_BYTES];
  int64_t at = 0;
  if (!ReadFileBytesAt(file, 0, head, sizeof head)) return -1;
  at = GetLeadingId3Bytes(head, sizeof head);
  if (at > 0 && !ReadFileBytesAt(file, at, head, 4)) return -1;
  if (memcmp(head, "fLaC", 4) != 0) return -1;
  layout->MagicAt = at;
  at += 4;
  for (bool last = false; !last;) {
    uint8_t header[4];
    if (at + 4 > fileBytes || !ReadFileBytesAt(file, at, header, sizeof header)) return -1;
    FlacBlock block = {
        static_cast<uint8_t>(header[0] & ~FLAC_LAST_BLOCK), at,
        static_cast<uint32_t>(header[1]) << 16 | static_cast<uint32_t>(header[2]) << 8 | header[3]};
    if (block.Size > fileBytes - at - 4 || layout->Blocks.size() >= FLAC_MOST_BLOCKS) return -1;
    last = (header[0] & FLAC_LAST_BLOCK) != 0;
    layout->Blocks.push_back(block);
    at += 4 + block.Size;
  }
  layout->AudioAt = at;
  return 0;
}

int CopyFlacWithComments(FILE* in, int64_t inBytes, const FlacLayout& layout,
                         const std::vector<uint8_t>& comments, FILE* out) {
  if (comments.size() > FLAC_MOST_BLOCK_BYTES || layout.Blocks.empty()) return -1;
  // The blocks of the copy, null for the new comments: in the place of the first comment block,
  // else after the stream information.
  std::vector<const FlacBlock*> pieces;
  bool placed = false;
  for (const FlacBlock& block : layout.Blocks) {
    bool comment = block.Type == FLAC_BLOCK_VORBIS_COMMENT;
    if (comment && !placed) pieces.push_back(nullptr);
    placed = placed || comment;
    if (!comment) pieces.push_back(&block);
  }
  if (!placed) pieces.insert(pieces.begin() + 1, nullptr);
  bool written = CopyFileBytes(in, 0, layout.MagicAt + 4, out);
  for (size_t i = 0; i < pieces.size() && written; i++) {
    const FlacBlock* block = pieces[i];
    uint8_t header[4];
    bool last = i + 1 == pieces.size();
    if (block == nullptr) {
      PutBlockHeader(header, FLAC_BLOCK_VORBIS_COMMENT, last, static_cast<uint32_t>(comments.size()));
      written = fwrite(header, 1, 4, out) == 4 &&
                fwrite(comments.data(), 1, comments.size(), out) == comments.size();
    } else {
      PutBlockHeader(header, block->Type, last, block->Size);
      written = fwrite(header, 1, 4, out) == 4 && CopyFileBytes(in, block->Offset + 4, block->Size, out);
    }
  }
  return written && CopyFileBytes(in, layout.AudioAt, inBytes - layout.AudioAt, out) ? 0 : -1;
}
