// The walk over an Ogg Vorbis file: libogg finds each page (checking its checksum, counting any
// bytes it had to skip) and cuts the packets, and libvorbis reads each audio packet's header,
// which is all it takes to know how many frames one pass makes of the packet and whether one
// pass takes it at all (vorbisfile skips a packet whose header libvorbis refuses).
#include "spectrum/store/internal/vorbis_packets.h"

#include <ogg/ogg.h>
#include <unistd.h>
#include <vorbis/codec.h>

#include <new>

namespace {

enum { HEADER_PACKETS = 3 };

struct VorbisWalk {
  VorbisPacketMap* Map;
  vorbis_info Info;
  vorbis_comment Comment;
  vorbis_dsp_state Dsp;
  vorbis_block Block;
  bool Ready;
  std::vector<uint8_t> HeaderBytes[HEADER_PACKETS];
  int64_t Packets;   // completed so far, the headers among them
  long LastBlock;    // the size of the last audio packet's block; 0 before the first
  int64_t Output;    // frames the packets have made so far
  int64_t Trimmed;   // of them, those that one pass leaves out before its first frame
  bool Timed;        // an audio page's timestamp has fixed Trimmed
  bool PastTheEnd;   // a page's timestamp fell short of the count: it must be the last
  int64_t LastPage;  // the page numbers run on from 0
};

// Takes the next packet: false where one pass would not take it as it comes.
bool TakePacket(VorbisWalk* walk, ogg_packet* packet) {
  int64_t header = walk->Packets++;
  if (header < HEADER_PACKETS) {
    if (vorbis_synthesis_headerin(&walk->Info, &walk->Comment, packet) != 0) return false;
    walk->HeaderBytes[header].assign(packet->packet, packet->packet + packet->bytes);
    if (header < HEADER_PACKETS - 1) return true;
    walk->Ready = vorbis_synthesis_init(&walk->Dsp, &walk->Info) == 0;
    return walk->Ready && vorbis_block_init(&walk->Dsp, &walk->Block) == 0;
  }
  if (vorbis_synthesis_trackonly(&walk->Block, packet) != 0) return false;
  long size = vorbis_info_blocksize(&walk->Info, static_cast<int>(walk->Block.W));
  walk->Map->PacketFrame.push_back(walk->Output);
  // Each block's output is the overlap of its first half with the block before's second.
  if (walk->LastBlock > 0) walk->Output += walk->LastBlock / 4 + size / 4;
  walk->LastBlock = size;
  return true;
}

// Takes the page found at `offset`, and its packets.
bool TakePage(VorbisWalk* walk, ogg_stream_state* stream, ogg_page* page, int64_t offset) {
  if (walk->PastTheEnd || ogg_page_pageno(page) != walk->LastPage + 1 ||
      (ogg_page_bos(page) != 0) != (walk->LastPage < 0) || ogg_page_serialno(page) != stream->serialno)
    return false;
  walk->LastPage++;
  int64_t first = walk->Packets + (ogg_page_continued(page) ? 1 : 0) - HEADER_PACKETS;
  walk->Map->PageOffset.push_back(offset);
  walk->Map->PageFirstPacket.push_back(first);
  if (ogg_stream_pagein(stream, page) != 0) return false;
  ogg_packet packet;
  int out = 0;
  while ((out = ogg_stream_packetout(stream, &packet)) == 1)
    if (!TakePacket(walk, &packet)) return false;
  // A timestamp is the count of frames made by the packets that end on its page or before,
  // less those of the first audio page that libvorbis trims off where that page's timestamp
  // says fewer (a stream that starts at a later frame is not one pass's); only the last page
  // may say fewer again, cutting its last packet short.
  int64_t granule = ogg_page_granulepos(page);
  if (granule != -1 && !walk->Timed && walk->Packets > HEADER_PACKETS) {
    walk->Timed = true;
    walk->Trimmed = walk->Output - granule;
  }
  if (granule != -1) {
    walk->PastTheEnd = granule != walk->Output - walk->Trimmed;
    if (granule > walk->Output - walk->Trimmed || granule < 0 || walk->Trimmed < 0) return false;
    walk->Map->Frames = granule;
  }
  return out == 0;
}

// The headers as FFmpeg's Vorbis decoder takes them: the count less one, the sizes of all but
// the last in Xiph lacing, then the packets.
void LaceHeaders(const std::vector<uint8_t>* headers, std::vector<uint8_t>* laced) {
  laced->assign(1, HEADER_PACKETS - 1);
  for (int i = 0; i < HEADER_PACKETS - 1; i++) {
    size_t size = headers[i].size();
    for (; size >= 255; size -= 255) laced->push_back(255);
    laced->push_back(static_cast<uint8_t>(size));
  }
  for (int i = 0; i < HEADER_PACKETS; i++) laced->insert(laced->end(), headers[i].begin(), headers[i].end());
}

}  // namespace

bool MapVorbisPackets(int fd, int64_t fileBytes, VorbisPacketMap* map) {
  enum { READ_BYTES = 65536 };
  *map = VorbisPacketMap{};
  VorbisWalk walk = {};
  walk.Map = map;
  walk.LastPage = -1;
  vorbis_info_init(&walk.Info);
  vorbis_comment_init(&walk.Comment);
  ogg_sync_state sync;
  ogg_stream_state stream;
  ogg_sync_init(&sync);
  bool streamOpen = false, whole = true;
  int64_t read = 0, taken = 0;
  try {
    while (whole) {
      ogg_page page;
      long found = ogg_sync_pageseek(&sync, &page);
      if (found < 0) {
        whole = false;  // bytes that are no page, or a page whose checksum fails
      } else if (found > 0) {
        if (!streamOpen) streamOpen = ogg_stream_init(&stream, ogg_page_serialno(&page)) == 0;
        whole = streamOpen && TakePage(&walk, &stream, &page, taken);
        taken += found;
      } else if (read < fileBytes) {
        char* buffer = ogg_sync_buffer(&sync, READ_BYTES);
        ssize_t got = buffer != nullptr ? pread(fd, buffer, READ_BYTES, read) : -1;
        if (got <= 0 || ogg_sync_wrote(&sync, got) != 0) whole = false;
        else read += got;
      } else {
        break;
      }
    }
    // Bytes left over at the end are a page cut short.
    whole = whole && walk.Packets > HEADER_PACKETS && taken == fileBytes && map->Frames > 0;
    if (whole) {
      map->PacketFrame.push_back(walk.Output);
      for (int64_t& frame : map->PacketFrame) frame -= walk.Trimmed;
      map->Channels = walk.Info.channels;
      map->SampleRate = static_cast<uint32_t>(walk.Info.rate);
      LaceHeaders(walk.HeaderBytes, &map->Headers);
    }
  } catch (const std::bad_alloc&) {
    whole = false;
  }
  if (walk.Ready) {
    vorbis_block_clear(&walk.Block);
    vorbis_dsp_clear(&walk.Dsp);
  }
  vorbis_comment_clear(&walk.Comment);
  vorbis_info_clear(&walk.Info);
  if (streamOpen) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return whole;
}
