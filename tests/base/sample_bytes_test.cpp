// A stored sample's bytes as a number: the low byte first at every width, the sign carried
// from the top bit of the last byte, and 8-bit samples unsigned.
#include "base/sample_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SampleBytes, IntegersAreLittleEndianWithTheSignInTheLastByte) {
  // A row narrower than four bytes leaves the rest of Stored zero, since the initializer fills
  // what it does not name.
  struct Case {
    int Bytes;
    uint8_t Stored[4];
    int32_t Value;
  };
  // The top bit of the last byte carries the sign: 00 00 80 is 0x800000, or 8388608, less 2^24,
  // which gives -8388608. One-byte rows have no sign, so ff is 255 there while ff ff is -1.
  const Case cases[] = {
      {1, {0x00}, 0},
      {1, {0x80}, 128},
      {1, {0xff}, 255},
      {2, {0x34, 0x12}, 0x1234},
      {2, {0xff, 0x7f}, 32767},
      {2, {0x00, 0x80}, -32768},
      {2, {0xff, 0xff}, -1},
      {3, {0x56, 0x34, 0x12}, 0x123456},
      {3, {0xff, 0xff, 0x7f}, 8388607},
      {3, {0x00, 0x00, 0x80}, -8388608},
      {3, {0xff, 0xff, 0xff}, -1},
      {4, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {4, {0xff, 0xff, 0xff, 0x7f}, INT32_MAX},
      {4, {0x00, 0x00, 0x00, 0x80}, INT32_MIN},
      {4, {0xfe, 0xff, 0xff, 0xff}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Bytes) + " bytes, value " + std::to_string(c.Value));
    // The width alone picks the reader, and anything but 1, 2 or 3 falls to the 32-bit one. The
    // result is held as int32_t, so a narrow sample whose sign was not extended would show up as a
    // large positive number.
    int32_t value = c.Bytes == 1   ? GetSampleU8(c.Stored)
                    : c.Bytes == 2 ? GetSampleS16(c.Stored)
                    : c.Bytes == 3 ? GetSampleS24(c.Stored)
                                   : GetSampleS32(c.Stored);
    EXPECT_EQ(value, c.Value);
  }
}

TEST(SampleBytes, FloatsAreLittleEndianBitsKeptAsTheyAre) {
  const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3f};
  const uint8_t minusHalf[4] = {0x00, 0x00, 0x00, 0xbf};
  // Read low byte first this is 0x00800000: exponent field 1 and no fraction bits, hence 2^-126.
  const uint8_t smallestNormal[4] = {0x00, 0x00, 0x80, 0x00};
  const uint8_t quietNan[4] = {0x00, 0x00, 0xc0, 0x7f};
  EXPECT_EQ(GetSampleF32(one), 1.0f);
  EXPECT_EQ(GetSampleF32(minusHalf), -0.5f);
  EXPECT_EQ(GetSampleF32(smallestNormal), 1.17549435e-38f);
  // A NaN equals nothing, itself included, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(GetSampleF32(quietNan)));
}

}  // namespace
