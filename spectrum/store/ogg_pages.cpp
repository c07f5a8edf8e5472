// The pages of an Ogg file walked with libogg, which checks each page's checksum as it finds it,
// counts the bytes it had to skip to find the next, and tells a packet lost with a page.
#include "spectrum/store/internal/ogg_pages.h"

#include <unistd.h>

namespace {

// The page's place in the stream: the next of its one logical stream, its timestamp not
// before the last one given.
bool FollowsOn(const ogg_page* page, int64_t pages, int serial, int64_t* lastGranule) {
  int64_t granule = ogg_page_granulepos(page);
  bool follows = ogg_page_serialno(page) == serial && ogg_page_pageno(page) == pages &&
                 (ogg_page_bos(page) != 0) == (pages == 0) && (granule == -1 || granule >= *lastGranule);
  if (granule != -1) *lastGranule = granule;
  return follows;
}

}  // namespace

bool IsOneWholeOggStream(int fd, int64_t fileBytes, OggPacketCheck check, void* context) {
  enum { READ_BYTES = 65536 };
  ogg_sync_state sync;
  ogg_stream_state stream;
  ogg_sync_init(&sync);
  bool streamOpen = false, whole = true;
  int64_t offset = 0, pages = 0, lastGranule = -1;
  while (whole) {
    ogg_page page;
    long found = ogg_sync_pageseek(&sync, &page);
    if (found < 0) {
      whole = false;  // bytes that are no page, or a page whose checksum fails
    } else if (found > 0) {
      if (!streamOpen) streamOpen = ogg_stream_init(&stream, ogg_page_serialno(&page)) == 0;
      whole = streamOpen && FollowsOn(&page, pages, stream.serialno, &lastGranule) &&
              ogg_stream_pagein(&stream, &page) == 0;
      pages++;
      ogg_packet packet;
      int out = 0;
      while (whole && (out = ogg_stream_packetout(&stream, &packet)) == 1) whole = check(context, &packet);
      whole = whole && out == 0;
    } else if (offset < fileBytes) {
      char* buffer = ogg_sync_buffer(&sync, READ_BYTES);
      ssize_t got = buffer != nullptr ? pread(fd, buffer, READ_BYTES, offset) : -1;
      if (got <= 0 || ogg_sync_wrote(&sync, got) != 0) whole = false;
      else offset += got;
    } else {
      break;
    }
  }
  // Bytes left over at the end are a page cut short.
  whole = whole && pages > 0 && sync.fill == sync.returned;
  if (streamOpen) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return whole;
}
