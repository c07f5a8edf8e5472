// An Ogg Vorbis stream's pages and packets walked once without decoding: where each page
// starts and which packet first begins on it, and at which frame each audio packet's output
// begins in one pass from the start. Made only where that one pass stands where a seek by the
// pages' timestamps stands: one link of whole pages, every packet one that libvorbis takes,
// and every timestamp the count of the frames its packets give.
#pragma once

#include <cstdint>
#include <vector>

struct VorbisPacketMap {
  std::vector<uint8_t> Headers;  // the three header packets, in Xiph lacing, as FFmpeg takes them
  int Channels;
  uint32_t SampleRate;
  std::vector<int64_t> PageOffset;
  // Per page: the first packet that a reader starting at the page takes whole (the rest of a
  // packet begun on the page before passed over), counted from the first audio packet, the
  // headers below 0.
  std::vector<int64_t> PageFirstPacket;
  // Per audio packet, and one more for the end: the frame its output begins at, below 0 for
  // output that one pass trims off the start. A decoder started at a packet gives nothing for it
  // (it has no block before it to overlap with).
  std::vector<int64_t> PacketFrame;
  int64_t Frames;  // where one pass ends: the last page's timestamp
};

// Walks the file of `fileBytes` at `fd`: true with the map made, false where the stream is not
// one to map (or memory ran out).
bool MapVorbisPackets(int fd, int64_t fileBytes, VorbisPacketMap* map);
