// Tags read and made as bytes for the tests, trusting nothing the tool's readers do.
#include "tests/loop/raw_tags.h"

#include <strings.h>

#include <cstring>

#include "tests/support/wave_writer.h"

namespace {

// Walks containers byte by byte to find their tags, and builds ID3v2 tags for the tests to feed
// in. ReadRawComments unwraps Ogg packets or FLAC blocks and hands the bare list to
// ParseCommentList; ReadRawId3 collects frames whose TXXX bodies ReadRawTxxx then splits, and
// MakeId3Tag goes the other way with bodies from MakeId3Text. Readers take the whole file into
// memory and report an absent tag by an empty or -1 result, not by an error. Byte order differs by
// format: Ogg comments and RIFF sizes are little-endian, FLAC block and ID3 sizes big-endian.
uint32_t Little32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// The top byte is widened to unsigned first, since a byte promotes to int and shifting it by 24
// could reach the sign bit.
uint32_t Big32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
// Seven bits count in each byte: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t Syncsafe(const uint8_t* p) {
  return (p[0] & 0x7f) << 21 | (p[1] & 0x7f) << 14 | (p[2] & 0x7f) << 7 | (p[3] & 0x7f);
}

// The layout is a vendor length, the vendor text, a count, then each comment behind its length. A
// list cut short gives the comments read so far.
std::vector<std::string> ParseCommentList(const uint8_t* p, size_t size) {
  std::vector<std::string> comments;
  if (size < 8) return comments;
  size_t at = 4 + Little32(p);
  if (at + 4 > size) return comments;
  uint32_t count = Little32(p + at);
  at += 4;
  for (uint32_t i = 0; i < count && at + 4 <= size; i++) {
    uint32_t length = Little32(p + at);
    at += 4;
    // The position is at most the size here, so the subtraction cannot wrap, whatever length the
    // file claims.
    if (length > size - at) break;
    comments.emplace_back(reinterpret_cast<const char*>(p + at), length);
    at += length;
  }
  return comments;
}

// The second packet of the first logical stream of an Ogg file: its comment header.
std::vector<uint8_t> ReadOggCommentPacket(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> packet;
  // Kept across pages, because a packet may begin on one page and end on a later one.
  int packetIndex = 0;
  size_t at = 0;
  while (at + 27 <= file.size() && memcmp(&file[at], "OggS", 4) == 0) {
    int segments = file[at + 26];
    size_t data = at + 27 + static_cast<size_t>(segments);
    for (int s = 0; s < segments && data <= file.size(); s++) {
      int lace = file[at + 27 + static_cast<size_t>(s)];
      if (packetIndex == 1)
        packet.insert(packet.end(), file.begin() + static_cast<long>(data),
                      file.begin() + static_cast<long>(data + static_cast<size_t>(lace)));
      data += static_cast<size_t>(lace);
      // A lace below 255 ends a packet, so 600 bytes are laced 255, 255, 90, and a packet of
      // exactly 510 needs a closing 0. Index 1 finishing means the comment header is complete.
      if (lace < 255 && packetIndex++ == 1) return packet;
    }
    at = data;
  }
  return packet;
}

}  // namespace

std::vector<std::string> ReadRawComments(const std::string& path) {
  std::vector<uint8_t> file = ReadFileBytes(path);
  if (file.size() >= 4 && memcmp(file.data(), "OggS", 4) == 0) {
    std::vector<uint8_t> packet = ReadOggCommentPacket(file);
    // Opus starts the packet with the 8 bytes "OpusTags", Vorbis with a type byte and "vorbis", 7
    // in all.
    size_t magic = packet.size() >= 8 && memcmp(packet.data(), "OpusTags", 8) == 0 ? 8 : 7;
    if (packet.size() < magic) return {};
    return ParseCommentList(packet.data() + magic, packet.size() - magic);
  }
  if (file.size() < 8 || memcmp(file.data(), "fLaC", 4) != 0) return {};
  for (size_t at = 4; at + 4 <= file.size();) {
    uint32_t size = static_cast<uint32_t>(file[at + 1]) << 16 | file[at + 2] << 8 | file[at + 3];
    // Block type 4 holds the comments. This test comes before the last-block flag, so comments in
    // the final block are still found.
    if ((file[at] & 0x7f) == 4 && at + 4 + size <= file.size()) return ParseCommentList(&file[at + 4], size);
    if (file[at] & 0x80) break;
    at += 4 + size;
  }
  return {};
}

RawId3 ReadRawId3(const std::string& path) {
  std::vector<uint8_t> file = ReadFileBytes(path);
  size_t at = 0;
  if (file.size() >= 12 && memcmp(file.data(), "RIFF", 4) == 0) {
    at = 12;
    while (at + 8 <= file.size() && memcmp(&file[at], "id3 ", 4) != 0)
      at += 8 + Little32(&file[at + 4]) + (Little32(&file[at + 4]) & 1);
    // Steps over the header of the chunk found. When there was none, the position lands too near
    // the end or past it, and the check below returns the empty tag.
    at += 8;
  }
  RawId3 tag = {0, {}};
  if (at + 10 > file.size() || memcmp(&file[at], "ID3", 3) != 0) return tag;
  tag.Version = file[at + 3];
  size_t end = at + 10 + Syncsafe(&file[at + 6]);
  // A zero where an id should start marks padding. A tag that claims to reach past the file keeps
  // its version but gives no frames.
  for (size_t frame = at + 10; frame + 10 <= end && end <= file.size() && file[frame] != 0;) {
    // Version 4 stores frame sizes in seven-bit bytes, version 3 in plain ones: 200 is 00 00 01 48
    // in the first and 00 00 00 C8 in the second.
    uint32_t size = tag.Version == 4 ? Syncsafe(&file[frame + 4]) : Big32(&file[frame + 4]);
    if (frame + 10 + size > end) break;
    tag.Frames.push_back({std::string(reinterpret_cast<const char*>(&file[frame]), 4),
                          std::vector<uint8_t>(file.begin() + static_cast<long>(frame + 10),
                                               file.begin() + static_cast<long>(frame + 10 + size))});
    frame += 10 + size;
  }
  return tag;
}

std::pair<std::string, std::string> ReadRawTxxx(const std::vector<uint8_t>& body) {
  // Encodings 0 and 3 end the description with a single zero byte; the UTF-16 ones do not and give
  // an empty pair.
  if (body.empty() || (body[0] != 0 && body[0] != 3)) return {};
  std::string text(body.begin() + 1, body.end());
  size_t zero = text.find('\0');
  if (zero == std::string::npos) return {};
  std::string value = text.substr(zero + 1);
  if (!value.empty() && value.back() == '\0') value.pop_back();
  return {text.substr(0, zero), value};
}

std::pair<int64_t, int64_t> ReadRawSmpl(const std::string& path) {
  std::vector<uint8_t> file = ReadFileBytes(path);
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = Little32(&file[at + 4]);
    // Sixty bytes are the 36-byte header and one loop. The end is returned as stored, the last
    // frame itself, without the one that the tool's reader adds.
    if (memcmp(&file[at], "smpl", 4) == 0 && size >= 60 && at + 8 + 60 <= file.size())
      return {Little32(&file[at + 8 + 36 + 8]), Little32(&file[at + 8 + 36 + 12])};
    at += 8 + size + (size & 1);
  }
  return {-1, -1};
}

bool IsRawLoopName(const std::string& name) {
  for (const char* loop : {"LOOPSTART", "LOOPLENGTH", "LOOPEND", "LOOP_START", "LOOP_END"})
    if (strcasecmp(name.c_str(), loop) == 0) return true;
  return false;
}

// The body is built first because the header needs its length. Frame ids must be four characters,
// as nothing pads or checks them.
std::vector<uint8_t> MakeId3Tag(int version,
                                const std::vector<std::pair<std::string, std::vector<uint8_t>>>& frames) {
  std::vector<uint8_t> body;
  for (const auto& frame : frames) {
    body.insert(body.end(), frame.first.begin(), frame.first.end());
    uint32_t size = static_cast<uint32_t>(frame.second.size());
    if (version == 4) {
      for (int shift = 21; shift >= 0; shift -= 7)
        body.push_back(static_cast<uint8_t>((size >> shift) & 0x7f));
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(size >> shift));
    }
    body.insert(body.end(), {0, 0});
    body.insert(body.end(), frame.second.begin(), frame.second.end());
  }
  std::vector<uint8_t> tag = {'I', 'D', '3', static_cast<uint8_t>(version), 0, 0};
  // The size leaves out the 10-byte header and is written in seven-bit bytes for both versions,
  // unlike the frame sizes.
  uint32_t size = static_cast<uint32_t>(body.size());
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7f));
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

std::vector<uint8_t> MakeId3Text(const std::string& text, const char* description) {
  // The text encoding byte (0, Latin-1), the description with its terminator, then the text.
  std::string body(1, '\0');
  // An empty description still writes its terminator, and only null leaves it out. "100" under
  // "LOOPSTART" gives 1 + 9 + 1 + 3 = 14 bytes.
  if (description != nullptr) {
    body += description;
    body.push_back('\0');
  }
  body += text;
  return std::vector<uint8_t>(body.begin(), body.end());
}
