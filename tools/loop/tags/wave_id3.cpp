// Editing an ID3v2.3 or 2.4 tag frame by frame. Tags whose frames cannot be walked as they
// stand (unsynchronised, with an extended header, of another version) are left to the caller
// to refuse, so that no tag is ever lost.
#include "tools/loop/tags/internal/wave_id3.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/loop/tags/loop_tags.h"

namespace {

enum {
  ID3_HEADER_BYTES = 10,
  ID3_FLAG_UNSYNCHRONISED = 0x80,
  ID3_FLAG_EXTENDED_HEADER = 0x40,
  ID3_TEXT_UTF8 = 3,
};

uint32_t GetSyncsafe(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0] & 0x7f) << 21 | static_cast<uint32_t>(bytes[1] & 0x7f) << 14 |
         static_cast<uint32_t>(bytes[2] & 0x7f) << 7 | static_cast<uint32_t>(bytes[3] & 0x7f);
}

void AppendSyncsafe(std::vector<uint8_t>* bytes, uint32_t value) {
  for (int shift = 21; shift >= 0; shift -= 7)
    bytes->push_back(static_cast<uint8_t>((value >> shift) & 0x7f));
}

// A TXXX frame's description read as ASCII: one byte a character in ISO-8859-1 and UTF-8, one
// unit of two in UTF-16 (after a byte-order mark, if any).
std::string GetTextFrameName(const uint8_t* body, size_t size) {
  std::string name;
  if (size < 1) return name;
  bool wide = body[0] == 1 || body[0] == 2;
  size_t at = 1;
  bool littleEndian = false;
  if (wide && size >= 3 && ((body[1] == 0xff && body[2] == 0xfe) || (body[1] == 0xfe && body[2] == 0xff))) {
    littleEndian = body[1] == 0xff;
    at = 3;
  }
  while (at + (wide ? 1 : 0) < size && name.size() < 64) {
    unsigned unit =
        wide ? (littleEndian ? body[at] | body[at + 1] << 8 : body[at] << 8 | body[at + 1]) : body[at];
    if (unit == 0) break;
    name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    at += wide ? 2 : 1;
  }
  return name;
}

// A TXXX frame of UTF-8 text; its size is written for the tag's version.
void AppendTextFrame(std::vector<uint8_t>* frames, uint8_t version, const TagField& field) {
  std::string text = field.Key + std::string(1, '\0') + field.Value;
  uint32_t size = static_cast<uint32_t>(text.size() + 1);
  frames->insert(frames->end(), {'T', 'X', 'X', 'X'});
  if (version == 4) AppendSyncsafe(frames, size);
  else
    frames->insert(frames->end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                                   static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
  frames->insert(frames->end(), {0, 0, ID3_TEXT_UTF8});
  frames->insert(frames->end(), text.begin(), text.end());
}

// Copies the frames of `old` but its loop TXXX frames into `frames`: 0, or -1.
int KeepOtherFrames(const std::vector<uint8_t>& old, std::vector<uint8_t>* frames) {
  uint8_t version = old[3];
  size_t end = ID3_HEADER_BYTES + GetSyncsafe(&old[6]);
  if (end > old.size()) return -1;
  size_t at = ID3_HEADER_BYTES;
  while (at + ID3_HEADER_BYTES <= end && old[at] != 0) {
    const uint8_t* frame = &old[at];
    uint32_t size = version == 4
                        ? GetSyncsafe(frame + 4)
                        : static_cast<uint32_t>(frame[4]) << 24 | static_cast<uint32_t>(frame[5]) << 16 |
                              static_cast<uint32_t>(frame[6]) << 8 | static_cast<uint32_t>(frame[7]);
    if (size > end - at - ID3_HEADER_BYTES) return -1;
    bool loopFrame = memcmp(frame, "TXXX", 4) == 0 &&
                     IsLoopTagName(GetTextFrameName(frame + ID3_HEADER_BYTES, size).c_str());
    if (!loopFrame) frames->insert(frames->end(), frame, frame + ID3_HEADER_BYTES + size);
    at += ID3_HEADER_BYTES + size;
  }
  return 0;
}

}  // namespace

int EditId3LoopTag(const std::vector<uint8_t>& old, const std::vector<TagField>& fields,
                   std::vector<uint8_t>* tag) {
  std::vector<uint8_t> frames;
  uint8_t version = 4;
  if (!old.empty()) {
    if (old.size() < ID3_HEADER_BYTES || memcmp(old.data(), "ID3", 3) != 0) return -1;
    version = old[3];
    if ((version != 3 && version != 4) ||
        (old[5] & (ID3_FLAG_UNSYNCHRONISED | ID3_FLAG_EXTENDED_HEADER)) != 0)
      return -1;
    if (KeepOtherFrames(old, &frames) != 0) return -1;
  }
  for (const TagField& field : fields) AppendTextFrame(&frames, version, field);
  *tag = {'I', 'D', '3', version, 0, 0};
  AppendSyncsafe(tag, static_cast<uint32_t>(frames.size()));
  tag->insert(tag->end(), frames.begin(), frames.end());
  return 0;
}
