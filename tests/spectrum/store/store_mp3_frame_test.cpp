// The MP3 frame header as the FFmpeg decoder's packets are checked by it: the length a layer III
// header states, and whether that leaves 24 bytes of main data after the side information.
#include <gtest/gtest.h>

#include <cstdint>

#include "spectrum/store/internal/mp3_frame.h"

namespace {

struct FrameCase {
  const char* Name;
  uint8_t Header[4];
  int64_t Length;  // 0: no layer III header
  bool Roomy;
};

const FrameCase kCases[] = {
    {"MPEG-1 32 kbit/s 44.1 kHz", {0xFF, 0xFB, 0x10, 0x64}, 104, true},
    {"the padding byte", {0xFF, 0xFB, 0x12, 0x64}, 105, true},
    {"with a CRC", {0xFF, 0xFA, 0x10, 0x64}, 104, true},
    {"MPEG-1 320 kbit/s 48 kHz", {0xFF, 0xFB, 0xE4, 0x00}, 960, true},
    {"MPEG-1 32 kbit/s 32 kHz mono", {0xFF, 0xFB, 0x18, 0xC0}, 144, true},
    {"MPEG-2 32 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x40, 0x64}, 104, true},
    {"MPEG-2.5 8 kbit/s 8 kHz mono", {0xFF, 0xE3, 0x18, 0xC0}, 72, true},
    // Of 26 bytes the side information of two channels leaves 5 of main data.
    {"MPEG-2 8 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x10, 0x64}, 26, false},
    {"free format", {0xFF, 0xFB, 0x00, 0x64}, 0, false},
    {"bad bit rate", {0xFF, 0xFB, 0xF0, 0x64}, 0, false},
    {"reserved sample rate", {0xFF, 0xFB, 0x1C, 0x64}, 0, false},
    {"reserved version", {0xFF, 0xEB, 0x10, 0x64}, 0, false},
    {"layer II", {0xFF, 0xFD, 0x10, 0x64}, 0, false},
    {"zeros before the header", {0x00, 0xFF, 0xFB, 0x10}, 0, false},
};

TEST(StoreMp3Frame, HeaderGivesFrameLengthAndRoomForTheReservoirReads) {
  for (const FrameCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    bool roomy = !c.Roomy;
    EXPECT_EQ(ReadMp3FrameLength(c.Header, 4, &roomy), c.Length);
    EXPECT_EQ(roomy, c.Roomy);
  }
  bool roomy = true;
  EXPECT_EQ(ReadMp3FrameLength(kCases[0].Header, 3, &roomy), 0);
  EXPECT_FALSE(roomy);
}

}  // namespace
