// The analysis gives the same bits on every build: the bands of a fixed signal, 16- and 8-bit,
// computed once and pinned here, must come out of Release and sanitizer builds alike (a compiler
// that contracted into fused multiply-adds or reassociated sums would change them).
#include <cstring>

#include "spectrum/band_spectrum.h"
#include "tests/spectrum/band_test_stores.h"

namespace {

using BandGoldenTest = BandStoreTest;

// Stereo 16-bit frames from a fixed linear congruential sequence, the same with any library.
std::vector<int16_t> FixedSignal(size_t frames) {
  std::vector<int16_t> samples(frames * 2);
  uint32_t state = 12345;
  for (int16_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<uint16_t>(state >> 16));
  }
  return samples;
}

std::vector<uint32_t> Bits(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

TEST_F(BandGoldenTest, FixedSignalGivesPinnedBits) {
  SampleStoreHandle store = MakeStore16(2, FixedSignal(4096 + 300));
  std::vector<float> bands(10), re(10), im(10);
  ASSERT_EQ(GetBandSpectrum(store, -1, 300, 4096, bands.data(), nullptr, 10), 0);
  ASSERT_EQ(GetBandSpectrum(store, 1, 300, 4096, re.data(), im.data(), 10), 0);
  const std::vector<uint32_t> pinnedBands = {0x3C3C0114, 0x3C40D02D, 0x3C405771, 0x3C3DC98C, 0x3C34FDBC,
                                             0x3C3853D1, 0x3C2F730A, 0x3C3AE6C1, 0x3C334CFB, 0x3C34FCE8};
  const std::vector<uint32_t> pinnedRe = {0x3A62CEDA, 0xB9E808B3, 0x39857168, 0x395C364E, 0xBA3ABF14,
                                          0xBB286723, 0xB7C28E74, 0x3AD7CA61, 0x3A4186BC, 0x388CD6D0};
  const std::vector<uint32_t> pinnedIm = {0x39DC5DD6, 0x3A73D640, 0x39485E3C, 0xBAA8D87B, 0x39FAD3F8,
                                          0xBA9737CA, 0x3989462E, 0x3A5C2473, 0xBA491D15, 0x3A95D383};
  EXPECT_EQ(Bits(bands), pinnedBands);
  EXPECT_EQ(Bits(re), pinnedRe);
  EXPECT_EQ(Bits(im), pinnedIm);
}

// The same signal cut to unsigned bytes, mixed and on one channel.
TEST_F(BandGoldenTest, FixedSignal8BitGivesPinnedBits) {
  std::vector<int16_t> signal = FixedSignal(4096 + 300);
  std::vector<uint8_t> bytes(signal.size());
  for (size_t i = 0; i < signal.size(); i++)
    bytes[i] = static_cast<uint8_t>(static_cast<uint16_t>(signal[i]) >> 8);
  SampleStoreHandle store = MakeStore(2, 8, bytes);
  std::vector<float> mixed(10), right(10);
  ASSERT_EQ(GetBandSpectrum(store, -1, 300, 4096, mixed.data(), nullptr, 10), 0);
  ASSERT_EQ(GetBandSpectrum(store, 1, 300, 4096, right.data(), nullptr, 10), 0);
  const std::vector<uint32_t> pinnedMixed = {0x3C31DC93, 0x3C32D711, 0x3C31A9C3, 0x3C433779, 0x3C3DF82D,
                                             0x3C2F25DE, 0x3C3E0D20, 0x3C4294ED, 0x3C371ED5, 0x3C2B5310};
  const std::vector<uint32_t> pinnedRight = {0x3C824AC6, 0x3C812FD5, 0x3C844E8B, 0x3C87F23C, 0x3C81DC1C,
                                             0x3C7807FB, 0x3C8651D7, 0x3C858506, 0x3C71B0E8, 0x3C7D18C1};
  EXPECT_EQ(Bits(mixed), pinnedMixed);
  EXPECT_EQ(Bits(right), pinnedRight);
}

}  // namespace
