// Large tag blocks written into encoded files: FLAC metadata blocks, Ogg comment headers paged
// anew, and ID3v2 tags, each laid out by its format's own rules.
#include "tests/support/tag_block_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Rebuilds encoded files in memory with added metadata and copies the audio payload through
// unchanged. The FLAC path inserts blocks after STREAMINFO and moves the last-block flag along.
// The Ogg path joins lacing segments into header packets, extends the comment packet, cuts the
// headers into new pages and then renumbers and re-checksums the audio pages, because a longer
// header can take more pages. The ID3 path puts a tag in front of the file. The FLAC and Ogg paths
// return an empty vector when the headers they look for are not there.
enum { OGG_PAGE_HEADER_BYTES = 27, FLAC_STREAMINFO_END = 4 + 4 + 34 };
// A page stores its segment count in one byte, so longer packets must run on into further pages.
constexpr size_t kOggMostSegments = 255;

// A PNG of one black pixel.
const uint8_t kOnePixelPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0x60, 0x60, 0x60, 0x00,
                                0x00, 0x00, 0x04, 0x00, 0x01, 0x27, 0x34, 0x27, 0x0A, 0x00, 0x00, 0x00,
                                0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

void PutLittle32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

// Seven bits go in each byte and the top bit stays clear, so 300 becomes 00 00 02 2C. Values must
// fit in 28 bits.
void PutSyncsafe(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 3; i >= 0; i--) out.push_back(static_cast<uint8_t>(value >> 7 * i & 0x7F));
}

uint32_t Little32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The zero-padded index keeps names distinct and equally long up to 999999: index 7 gives
// "TAG000007=value 7".
std::string CommentText(int index) {
  char text[48];
  snprintf(text, sizeof text, "TAG%06d=value %d", index, index);
  return text;
}

// Appends `comments` comments from `first` on, each with its length before it.
void PutComments(std::vector<uint8_t>& out, int first, int comments) {
  for (int i = first; i < first + comments; i++) {
    std::string text = CommentText(i);
    PutLittle32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
}

// The top bit of the first byte marks the last metadata block, and the type takes the other seven.
// The length has three bytes, so a body must stay below 16 MiB.
void PutFlacBlockHeader(std::vector<uint8_t>& out, int type, bool last, size_t bytes) {
  out.push_back(static_cast<uint8_t>(type | (last ? 0x80 : 0)));
  PutBig(out, static_cast<uint32_t>(bytes), 3);
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, unreflected, over the page with
// its checksum field zeroed.
void SetOggChecksum(uint8_t* page, size_t bytes) {
  // The checksum covers its own field as zeros, so an old value must be cleared before a copied
  // page is summed.
  memset(page + 22, 0, 4);
  uint32_t crc = 0;
  for (size_t i = 0; i < bytes; i++) {
    crc ^= static_cast<uint32_t>(page[i]) << 24;
    for (int bit = 0; bit < 8; bit++) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; i++) page[22 + i] = static_cast<uint8_t>(crc >> 8 * i);
}

// Appends `packets` as pages of the logical stream `serial` numbered from *sequence on: a page
// on which a header packet ends has granule position 0, any other -1.
void PutOggPages(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& packets, uint32_t serial,
                 uint32_t* sequence, uint8_t firstFlags) {
  std::vector<int> laces;
  std::vector<bool> ends;
  std::vector<uint8_t> data;
  for (const std::vector<uint8_t>& packet : packets) {
    // A lace below 255 ends a packet, so the loop always writes one: 600 bytes give 255, 255, 90,
    // while 255 bytes give 255, 0 and an empty packet gives a single 0.
    for (size_t left = packet.size();; left -= 255) {
      laces.push_back(left < 255 ? static_cast<int>(left) : 255);
      ends.push_back(left < 255);
      if (left < 255) break;
    }
    data.insert(data.end(), packet.begin(), packet.end());
  }
  size_t segment = 0, offset = 0;
  bool continued = false;
  while (segment < laces.size()) {
    size_t count = laces.size() - segment < kOggMostSegments ? laces.size() - segment : kOggMostSegments;
    // Kept as an index rather than a pointer, since the appends below may move the vector's
    // storage.
    size_t page = out.size(), bytes = 0;
    bool anyEnds = false;
    for (size_t i = segment; i < segment + count; i++) {
      bytes += static_cast<size_t>(laces[i]);
      anyEnds = anyEnds || ends[i];
    }
    out.insert(out.end(), {'O', 'g', 'g', 'S', 0});
    // Bit 0x01 says that the page opens in the middle of a packet. The caller's flags go on the
    // first page of this call only.
    out.push_back(static_cast<uint8_t>((continued ? 0x01 : 0) | (segment == 0 ? firstFlags : 0)));
    for (int i = 0; i < 8; i++) out.push_back(anyEnds ? 0 : 0xFF);
    PutLittle32(out, serial);
    PutLittle32(out, (*sequence)++);
    PutLittle32(out, 0);
    out.push_back(static_cast<uint8_t>(count));
    for (size_t i = segment; i < segment + count; i++) out.push_back(static_cast<uint8_t>(laces[i]));
    out.insert(out.end(), data.begin() + static_cast<long>(offset),
               data.begin() + static_cast<long>(offset + bytes));
    // Summed last, once the header, lacing table and data are all in place.
    SetOggChecksum(&out[page], out.size() - page);
    // When the page's last lace is 255 the packet goes on, and the next page must say so.
    continued = !ends[segment + count - 1];
    segment += count;
    offset += bytes;
  }
}

// The comment header with `comments` more comments after its own; empty when it is not one.
std::vector<uint8_t> ExtendCommentHeader(const std::vector<uint8_t>& header, size_t prefix, int comments) {
  // Room for the vendor length and the comment count, four bytes each, after the codec's own
  // prefix.
  if (header.size() < prefix + 8) return {};
  size_t vendorEnd = prefix + 4 + Little32(&header[prefix]);
  if (vendorEnd + 4 > header.size()) return {};
  uint32_t count = Little32(&header[vendorEnd]);
  size_t at = vendorEnd + 4;
  for (uint32_t i = 0; i < count; i++) {
    // The first test keeps the subtraction in the second from wrapping below zero, and a length
    // that runs past the packet rejects the header.
    if (at + 4 > header.size() || Little32(&header[at]) > header.size() - at - 4) return {};
    at += 4 + Little32(&header[at]);
  }
  std::vector<uint8_t> extended(header.begin(), header.begin() + static_cast<long>(vendorEnd));
  PutLittle32(extended, count + static_cast<uint32_t>(comments));
  // The old comments are copied from just past the old count, which the new total above replaces.
  extended.insert(extended.end(), header.begin() + static_cast<long>(vendorEnd + 4),
                  header.begin() + static_cast<long>(at));
  PutComments(extended, 0, comments);
  // What follows the list: Vorbis's framing bit, or Opus's binary data.
  extended.insert(extended.end(), header.begin() + static_cast<long>(at), header.end());
  return extended;
}

}  // namespace

std::vector<uint8_t> AddFlacTagBlocks(const std::vector<uint8_t>& flac, int comments, bool picture) {
  // The low seven bits of byte 4 are the block type, and zero is STREAMINFO.
  if (flac.size() < FLAC_STREAMINFO_END || memcmp(flac.data(), "fLaC", 4) != 0 || (flac[4] & 0x7F) != 0)
    return {};
  bool streamInfoLast = (flac[4] & 0x80) != 0;
  std::vector<uint8_t> out(flac.begin(), flac.begin() + FLAC_STREAMINFO_END);
  // STREAMINFO is no longer last once blocks follow it. If it was, the flag passes to the final
  // added block: the picture when there is one, else the comments.
  out[4] &= 0x7F;
  std::vector<uint8_t> list;
  const char vendor[] = "tamsurel test";
  PutLittle32(list, sizeof vendor - 1);
  list.insert(list.end(), vendor, vendor + sizeof vendor - 1);
  PutLittle32(list, static_cast<uint32_t>(comments));
  PutComments(list, 0, comments);
  PutFlacBlockHeader(out, 4, streamInfoLast && !picture, list.size());
  out.insert(out.end(), list.begin(), list.end());
  if (picture) {
    // A front cover (type 3) without description, of 1 x 1 pixel at 24 bits.
    const char mime[] = "image/png";
    std::vector<uint8_t> block;
    PutBig(block, 3, 4);
    PutBig(block, sizeof mime - 1, 4);
    block.insert(block.end(), mime, mime + sizeof mime - 1);
    // In order: description length, width, height, colour depth, palette size (0 for none) and the
    // length of the image data.
    for (uint32_t field : {0u, 1u, 1u, 24u, 0u, static_cast<uint32_t>(sizeof kOnePixelPng)})
      PutBig(block, field, 4);
    block.insert(block.end(), kOnePixelPng, kOnePixelPng + sizeof kOnePixelPng);
    PutFlacBlockHeader(out, 6, streamInfoLast, block.size());
    out.insert(out.end(), block.begin(), block.end());
  }
  out.insert(out.end(), flac.begin() + FLAC_STREAMINFO_END, flac.end());
  return out;
}

std::vector<uint8_t> AddOggComments(const std::vector<uint8_t>& ogg, int comments) {
  // The first packet starts at byte 28 when its page has a single segment: 27 header bytes and one
  // lace.
  bool opus = ogg.size() > 36 && memcmp(&ogg[28], "OpusHead", 8) == 0;
  size_t headerPackets = opus ? 2 : 3;
  std::vector<std::vector<uint8_t>> packets(1);
  size_t at = 0;
  // The list always ends with the packet being filled, so the loop stops when the entry after the
  // last header has been opened.
  while (packets.size() <= headerPackets) {
    if (at + OGG_PAGE_HEADER_BYTES > ogg.size() || memcmp(&ogg[at], "OggS", 4) != 0) return {};
    size_t segments = ogg[at + 26], data = at + OGG_PAGE_HEADER_BYTES + segments;
    for (size_t s = 0; s < segments; s++) {
      size_t lace = ogg[at + OGG_PAGE_HEADER_BYTES + s];
      if (data + lace > ogg.size()) return {};
      packets.back().insert(packets.back().end(), ogg.begin() + static_cast<long>(data),
                            ogg.begin() + static_cast<long>(data + lace));
      data += lace;
      if (lace < 255) packets.emplace_back();
    }
    at = data;
  }
  // The audio begins on a page of its own, after the last header packet.
  if (packets.size() != headerPackets + 1 || !packets.back().empty()) return {};
  packets.pop_back();
  // The list follows "OpusTags" (8 bytes) or, for Vorbis, a type byte and "vorbis" (7 bytes).
  packets[1] = ExtendCommentHeader(packets[1], opus ? 8 : 7, comments);
  if (packets[1].empty()) return {};
  uint32_t serial = Little32(&ogg[14]), sequence = 0;
  std::vector<uint8_t> out;
  // The identification header has the first page to itself, marked 0x02 as the beginning of the
  // stream, so the other headers are paged in a second call that carries the sequence on.
  PutOggPages(out, {packets[0]}, serial, &sequence, 0x02);
  PutOggPages(out, std::vector<std::vector<uint8_t>>(packets.begin() + 1, packets.end()), serial, &sequence,
              0);
  // The remaining pages keep their lacing, flags and granule positions. Only the sequence number
  // changes, and with it the checksum.
  while (at + OGG_PAGE_HEADER_BYTES <= ogg.size()) {
    size_t segments = ogg[at + 26], bytes = OGG_PAGE_HEADER_BYTES + segments;
    for (size_t s = 0; s < segments && at + OGG_PAGE_HEADER_BYTES + s < ogg.size(); s++)
      bytes += ogg[at + OGG_PAGE_HEADER_BYTES + s];
    if (at + bytes > ogg.size()) return {};
    size_t page = out.size();
    out.insert(out.end(), ogg.begin() + static_cast<long>(at), ogg.begin() + static_cast<long>(at + bytes));
    memcpy(&out[page + 18], &sequence, 4);
    sequence++;
    SetOggChecksum(&out[page], bytes);
    at += bytes;
  }
  return out;
}

std::vector<uint8_t> AddId3Tag(const std::vector<uint8_t>& file, int frames, int version, uint8_t flags) {
  // Frame sizes are syncsafe in version 4 but plain big-endian in version 3; the tag's own size is
  // syncsafe in both.
  auto putSize = [version](std::vector<uint8_t>& out, uint32_t size) {
    if (version == 4) PutSyncsafe(out, size);
    else PutBig(out, size, 4);
  };
  std::vector<uint8_t> body;
  // Version 4 counts the size field itself in the 6, so six bytes are written. Version 3 leaves it
  // out, so its 6 is followed by six more bytes, ten in all.
  if ((flags & 0x40) != 0 && version == 4) body.insert(body.end(), {0, 0, 0, 6, 1, 0});
  if ((flags & 0x40) != 0 && version != 4) body.insert(body.end(), {0, 0, 0, 6, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < frames; i++) {
    // Latin-1 text, the description (the name) and the value each ended by a NUL.
    std::string text = CommentText(i);
    text[text.find('=')] = '\0';
    body.insert(body.end(), {'T', 'X', 'X', 'X'});
    // The size counts the text and the encoding byte before it, not the ten-byte frame header:
    // "TAG000000=value 0" has 17 characters, so 18.
    putSize(body, static_cast<uint32_t>(text.size() + 1));
    body.insert(body.end(), {0, 0, 0});
    body.insert(body.end(), text.begin(), text.end());
  }
  std::vector<uint8_t> tag = {'I', 'D', '3', static_cast<uint8_t>(version), 0, flags};
  // Counts the extended header and the frames, but neither the ten-byte tag header nor the footer.
  PutSyncsafe(tag, static_cast<uint32_t>(body.size()));
  tag.insert(tag.end(), body.begin(), body.end());
  if (version == 4 && (flags & 0x10) != 0) {
    tag.insert(tag.end(), {'3', 'D', 'I', 4, 0, flags});
    PutSyncsafe(tag, static_cast<uint32_t>(body.size()));
  }
  tag.insert(tag.end(), file.begin(), file.end());
  return tag;
}
