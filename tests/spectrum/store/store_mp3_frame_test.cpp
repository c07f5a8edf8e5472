// Which MP3 packets a segment sought into the stream may decode: exactly one layer III frame as
// long as its header says, with at least 24 bytes of main data after its side information.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "spectrum/store/internal/mp3_frame.h"

namespace {

struct FrameCase {
  const char* Name;
  uint8_t Header[4];
  int64_t Size;
  bool Whole;
};

const FrameCase kCases[] = {
    {"MPEG-1 32 kbit/s 44.1 kHz", {0xFF, 0xFB, 0x10, 0x64}, 104, true},
    {"the same cut short", {0xFF, 0xFB, 0x10, 0x64}, 103, false},
    {"the same, a byte of the next frame with it", {0xFF, 0xFB, 0x10, 0x64}, 105, false},
    {"the same cut within its side information", {0xFF, 0xFB, 0x10, 0x64}, 35, false},
    {"the padding byte", {0xFF, 0xFB, 0x12, 0x64}, 105, true},
    {"with a CRC", {0xFF, 0xFA, 0x10, 0x64}, 104, true},
    {"MPEG-1 320 kbit/s 48 kHz", {0xFF, 0xFB, 0xE4, 0x00}, 960, true},
    {"MPEG-2 32 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x40, 0x64}, 104, true},
    {"MPEG-2.5 8 kbit/s 8 kHz mono", {0xFF, 0xE3, 0x18, 0xC0}, 72, true},
    // 26 bytes, of which the side information of two channels leaves 5 of main data.
    {"MPEG-2 8 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x10, 0x64}, 26, false},
    {"free format", {0xFF, 0xFB, 0x00, 0x64}, 104, false},
    {"bad bit rate", {0xFF, 0xFB, 0xF0, 0x64}, 104, false},
    {"reserved sample rate", {0xFF, 0xFB, 0x1C, 0x64}, 104, false},
    {"reserved version", {0xFF, 0xEB, 0x10, 0x64}, 104, false},
    {"layer II", {0xFF, 0xFD, 0x10, 0x64}, 104, false},
    {"zeros before the header", {0x00, 0xFF, 0xFB, 0x10}, 104, false},
};

TEST(StoreMp3Frame, OnlyWholeFramesWithRoomForTheReservoirReadCount) {
  for (const FrameCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> packet(static_cast<size_t>(c.Size), 0x55);
    for (int i = 0; i < 4 && i < c.Size; i++) packet[static_cast<size_t>(i)] = c.Header[i];
    EXPECT_EQ(IsWholeMp3Frame(packet.data(), c.Size), c.Whole);
  }
  EXPECT_FALSE(IsWholeMp3Frame(kCases[0].Header, 3));
}

}  // namespace
