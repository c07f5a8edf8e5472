// The tags FFmpeg is kept from reading: where the audio begins after a file's leading ID3v2
// tags, passed over as FFmpeg passes over them, and a FLAC stream's comment and picture blocks
// marked as padding as FFmpeg reads their headers.
#include "spectrum/store/internal/ffmpeg_hidden_tags.h"

#include <unistd.h>

#include <cstring>

namespace {

enum { ID3_HEADER_BYTES = 10, ID3_SCAN_BYTES = 4096 };
enum { FLAC_HEAD_BYTES = 4 + 4 + 13, FLAC_BLOCK_HEADER_BYTES = 4, FLAC_STREAMINFO_BYTES = 34 };
enum { FLAC_STREAMINFO = 0, FLAC_PADDING = 1, FLAC_VORBIS_COMMENT = 4, FLAC_PICTURE = 6 };

// An ID3v2 header as FFmpeg knows one: "ID3", a version and a revision other than 0xFF, and a
// size of four 7-bit bytes.
bool IsId3Header(const uint8_t* head) {
  return memcmp(head, "ID3", 3) == 0 && head[3] != 0xFF && head[4] != 0xFF &&
         ((head[6] | head[7] | head[8] | head[9]) & 0x80) == 0;
}

// The bytes from the header to where FFmpeg reads on: the stated size, and a footer only in
// version 4. -1 for a version 4 tag with both a footer and an extended header, whose footer
// FFmpeg passes over only when it finds the extended header sound: that one is left to it.
int64_t Id3TagBytes(const uint8_t* head) {
  bool footer = head[3] == 4 && (head[5] & 0x10) != 0;
  if (footer && (head[5] & 0x40) != 0) return -1;
  int64_t size = head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9];
  return ID3_HEADER_BYTES + size + (footer ? ID3_HEADER_BYTES : 0);
}

uint32_t Big24(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
}

}  // namespace

int64_t FindAudioAfterId3Tags(int fd, int64_t fileBytes) {
  uint8_t buffer[ID3_SCAN_BYTES];
  int64_t buffered = 0, bufferStart = 0, audio = 0;
  // FFmpeg reads one tag after another for as long as the next bytes are a header.
  for (;;) {
    if (audio + ID3_HEADER_BYTES > bufferStart + buffered) {
      ssize_t got = pread(fd, buffer, sizeof buffer, audio);
      if (got < ID3_HEADER_BYTES) break;
      bufferStart = audio;
      buffered = got;
    }
    const uint8_t* head = buffer + (audio - bufferStart);
    int64_t bytes = IsId3Header(head) ? Id3TagBytes(head) : -1;
    if (bytes < 0) break;
    audio += bytes;
  }
  return audio < fileBytes ? audio : fileBytes;
}

void BeginFlacBlockWalk(FlacBlockWalk* walk, int fd, int64_t start, int64_t fileBytes) {
  *walk = {fd, start, fileBytes - start, -1, -1, false};
  uint8_t head[FLAC_HEAD_BYTES];
  if (pread(fd, head, sizeof head, start) != static_cast<ssize_t>(sizeof head)) return;
  // What FFmpeg's FLAC probe scores highest, so that no other demuxer reads the stream.
  int minBlock = head[8] << 8 | head[9], maxBlock = head[10] << 8 | head[11];
  uint32_t sampleRate = Big24(head + 18) >> 4;
  walk->Flac = memcmp(head, "fLaC", 4) == 0 && (head[4] & 0x7F) == FLAC_STREAMINFO &&
               Big24(head + 5) == FLAC_STREAMINFO_BYTES && minBlock >= 16 && maxBlock >= minBlock &&
               sampleRate > 0 && sampleRate <= 655350;
  if (walk->Flac) walk->Next = 4;
}

void HideFlacTagBlocks(FlacBlockWalk* walk, uint8_t* bytes, int64_t position, int64_t count) {
  // Bytes read again from before the walk's latest header: walk again from the first.
  if (walk->Flac && walk->LastHeader >= position) {
    walk->Next = 4;
    walk->LastHeader = -1;
  }
  uint8_t header[FLAC_BLOCK_HEADER_BYTES];
  while (walk->Next >= 0 && walk->Next < position + count) {
    if (walk->Next > walk->Bytes - FLAC_BLOCK_HEADER_BYTES ||
        pread(walk->Fd, header, sizeof header, walk->Start + walk->Next) != FLAC_BLOCK_HEADER_BYTES) {
      walk->Next = -1;
      break;
    }
    int type = header[0] & 0x7F;
    bool last = (header[0] & 0x80) != 0;
    if (walk->Next >= position && (type == FLAC_VORBIS_COMMENT || type == FLAC_PICTURE))
      bytes[walk->Next - position] = static_cast<uint8_t>((header[0] & 0x80) | FLAC_PADDING);
    walk->LastHeader = walk->Next;
    walk->Next = last ? -1 : walk->Next + FLAC_BLOCK_HEADER_BYTES + Big24(header + 1);
  }
}
