// Where the packets of an Ogg Opus stream end, counted as opusfile counts its positions: from
// each page's granule position, less the pre-skip. An engine that reads an Opus file a packet
// at a time meets its loop end somewhere inside one of them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "tools/loop/files/file_bytes.h"
#include "tools/loop/tags/tag_fields.h"

namespace {

constexpr int64_t kMostGranule = static_cast<int64_t>(1) << 52;

enum {
  OGG_PAGE_HEADER_BYTES = 27,
  OGG_CONTINUED = 1,
  OGG_END_OF_STREAM = 4,
  OPUS_HEAD_BYTES = 19,
};

// The frames at 48 kHz that a packet holds, from its TOC byte (RFC 6716, 3.1); 0 for none.
int64_t CountOpusPacketFrames(const std::vector<uint8_t>& head) {
  if (head.empty()) return 0;
  int config = head[0] >> 3;
  static const int kSilk[4] = {480, 960, 1920, 2880}, kCelt[4] = {120, 240, 480, 960};
  int frameSize = config < 12   ? kSilk[config & 3]
                  : config < 16 ? ((config & 1) != 0 ? 960 : 480)
                                : kCelt[config & 3];
  int code = head[0] & 3;
  int frames = code == 0 ? 1 : code < 3 ? 2 : head.size() > 1 ? head[1] & 0x3f : 0;
  return static_cast<int64_t>(frameSize) * frames;
}

// One page's completed audio packets given their ends: backwards from the page's granule, as
// opusfile does, but on the last page forwards from the last one's, cut at the granule.
void AddPageEnds(const std::vector<int64_t>& durations, int64_t granule, bool last, int64_t previous,
                 std::vector<int64_t>* ends) {
  size_t first = ends->size();
  ends->resize(first + durations.size());
  int64_t at = granule;
  for (size_t i = durations.size(); i-- > 0;) {
    (*ends)[first + i] = at;
    at -= durations[i];
  }
  if (!last || previous < 0) return;
  at = previous;
  for (size_t i = 0; i < durations.size(); i++) {
    at += durations[i];
    (*ends)[first + i] = at < granule ? at : granule;
  }
}

}  // namespace

int ReadOpusPacketEnds(FILE* in, int64_t fileBytes, OpusPacketEnds* packets) {
  packets->Channels = 0;
  packets->Ends.clear();
  int64_t offset = 0, packetCount = 0, preSkip = -1, previousGranule = -1;
  uint32_t serial = 0;
  std::vector<uint8_t> packet;  // the first bytes of the packet being gathered
  std::vector<int64_t> granuleEnds;
  bool ended = false;
  while (!ended && offset + OGG_PAGE_HEADER_BYTES <= fileBytes) {
    uint8_t header[OGG_PAGE_HEADER_BYTES + 255];
    if (ReadBytesAt(in, offset, header, OGG_PAGE_HEADER_BYTES) != OGG_PAGE_HEADER_BYTES ||
        memcmp(header, "OggS", 4) != 0)
      return -1;
    int segments = header[26];
    if (ReadBytesAt(in, offset + OGG_PAGE_HEADER_BYTES, header + OGG_PAGE_HEADER_BYTES,
                    static_cast<size_t>(segments)) != static_cast<size_t>(segments))
      return -1;
    size_t bodyBytes = 0;
    for (int i = 0; i < segments; i++) bodyBytes += header[OGG_PAGE_HEADER_BYTES + i];
    std::vector<uint8_t> body(bodyBytes);
    int64_t bodyAt = offset + OGG_PAGE_HEADER_BYTES + segments;
    if (ReadBytesAt(in, bodyAt, body.data(), bodyBytes) != bodyBytes) return -1;
    if (offset == 0) serial = GetLittle32(header + 14);
    offset = bodyAt + static_cast<int64_t>(bodyBytes);
    if (GetLittle32(header + 14) != serial) continue;  // another stream's page
    if ((header[5] & OGG_CONTINUED) == 0) packet.clear();
    ended = (header[5] & OGG_END_OF_STREAM) != 0;
    std::vector<int64_t> durations;
    size_t at = 0;
    for (int i = 0; i < segments; i++) {
      size_t lace = header[OGG_PAGE_HEADER_BYTES + i];
      size_t keep = packetCount == 0 ? OPUS_HEAD_BYTES : 2;
      for (size_t k = 0; k < lace && packet.size() < keep; k++) packet.push_back(body[at + k]);
      at += lace;
      if (lace == 255) continue;
      if (packetCount == 0) {
        if (packet.size() < OPUS_HEAD_BYTES || memcmp(packet.data(), "OpusHead", 8) != 0) return -1;
        packets->Channels = packet[9];
        preSkip = GetLittle16(packet.data() + 10);
      } else if (packetCount > 1) {
        durations.push_back(CountOpusPacketFrames(packet));
      }
      packetCount++;
      packet.clear();
    }
    if (durations.empty()) continue;
    // A page that ends packets names where the last ends; none past this is any file's.
    int64_t granule = static_cast<int64_t>(GetLittle64(header + 6));
    if (granule < 0 || granule > kMostGranule) return -1;
    AddPageEnds(durations, granule, ended, previousGranule, &granuleEnds);
    previousGranule = granule;
  }
  if (preSkip < 0 || packets->Channels == 0 || granuleEnds.empty() ||
      !std::is_sorted(granuleEnds.begin(), granuleEnds.end()))
    return -1;
  for (int64_t end : granuleEnds) packets->Ends.push_back(end - preSkip);
  return 0;
}
