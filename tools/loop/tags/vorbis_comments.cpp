// Vorbis comment lists read and written byte for byte: little-endian lengths, each bounded by
// what is left, so that no stated size is trusted.
#include "tools/loop/tags/internal/vorbis_comments.h"

#include "base/byte_order.h"

namespace {

bool TakeString(const uint8_t* bytes, size_t count, size_t* at, std::string* text) {
  if (count - *at < 4) return false;
  uint32_t length = GetLittle32(bytes + *at);
  *at += 4;
  if (length > count - *at) return false;
  text->assign(reinterpret_cast<const char*>(bytes + *at), length);
  *at += length;
  return true;
}

void AppendString(const std::string& text, std::vector<uint8_t>* bytes) {
  uint8_t length[4];
  PutLittle32(length, static_cast<uint32_t>(text.size()));
  bytes->insert(bytes->end(), length, length + 4);
  bytes->insert(bytes->end(), text.begin(), text.end());
}

}  // namespace

bool ParseVorbisComments(const uint8_t* bytes, size_t count, VorbisComments* comments) {
  size_t at = 0;
  comments->Comments.clear();
  if (!TakeString(bytes, count, &at, &comments->Vendor) || count - at < 4) return false;
  uint32_t listed = GetLittle32(bytes + at);
  at += 4;
  // Each comment takes at least its 4-byte length, which bounds a stated count.
  if (listed > (count - at) / 4) return false;
  for (uint32_t i = 0; i < listed; i++) {
    std::string comment;
    if (!TakeString(bytes, count, &at, &comment)) return false;
    comments->Comments.push_back(comment);
  }
  comments->After.assign(bytes + at, bytes + count);
  return true;
}

void AppendVorbisComments(const VorbisComments& comments, std::vector<uint8_t>* bytes) {
  AppendString(comments.Vendor, bytes);
  uint8_t listed[4];
  PutLittle32(listed, static_cast<uint32_t>(comments.Comments.size()));
  bytes->insert(bytes->end(), listed, listed + 4);
  for (const std::string& comment : comments.Comments) AppendString(comment, bytes);
  bytes->insert(bytes->end(), comments.After.begin(), comments.After.end());
}
