// The MPEG audio frame header. FFmpeg's MP3 decoder copies up to 24 bytes of a frame's own main
// data behind what is left in its bit reservoir, and its longest read from there (the scale
// factors of one granule, at most 21 bytes) stays within that copy only where the frame has
// those bytes. A frame that is cut short, runs into the next, or has less main data reads
// bytes beyond, which still hold what earlier frames left there: an instance sought to a later
// place has other bytes there than one pass, though every frame it gave so far agrees.
#include "spectrum/store/internal/mp3_frame.h"

namespace {

constexpr int kLookaheadBytes = 24;

// Kilobits per second of layer III, by bit-rate index (0: free format, which is not
// checked), for MPEG-1 and for MPEG-2 and 2.5.
constexpr int kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

}  // namespace

int64_t ReadMp3FrameLength(const uint8_t* bytes, int64_t size, bool* roomy) {
  *roomy = false;
  if (size < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return 0;
  int version = bytes[1] >> 3 & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
  int layer = bytes[1] >> 1 & 3;    // 1: layer III
  int bitRateIndex = bytes[2] >> 4;
  int rateIndex = bytes[2] >> 2 & 3;
  if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) return 0;
  bool mpeg1 = version == 3;
  int rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  int kbps = mpeg1 ? kMpeg1Kbps[bitRateIndex] : kMpeg2Kbps[bitRateIndex];
  int64_t length = static_cast<int64_t>(mpeg1 ? 144000 : 72000) * kbps / rate + (bytes[2] >> 1 & 1);
  bool mono = (bytes[3] >> 6) == 3;
  int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  int crc = (bytes[1] & 1) == 0 ? 2 : 0;
  *roomy = length - 4 - crc - sideInfo >= kLookaheadBytes;
  return length;
}
