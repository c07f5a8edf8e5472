// A stored sample's bytes as a number: unsigned 8-bit, two's-complement 16-, 24- and 32-bit,
// and 32-bit float, each little-endian as base/byte_order.h reads every field, whatever the
// machine. Scale and centre are each reader's own.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/byte_order.h"

inline int32_t GetSampleU8(const uint8_t* bytes) { return bytes[0]; }

inline int32_t GetSampleS16(const uint8_t* bytes) { return static_cast<int16_t>(GetLittle16(bytes)); }

// The three bytes go to the top of a 32-bit word, and the arithmetic shift back down carries
// the sign.
inline int32_t GetSampleS24(const uint8_t* bytes) {
  uint32_t top = static_cast<uint32_t>(bytes[0]) << 8 | static_cast<uint32_t>(bytes[1]) << 16 |
                 static_cast<uint32_t>(bytes[2]) << 24;
  return static_cast<int32_t>(top) >> 8;
}

inline int32_t GetSampleS32(const uint8_t* bytes) { return static_cast<int32_t>(GetLittle32(bytes)); }

inline float GetSampleF32(const uint8_t* bytes) {
  uint32_t bits = GetLittle32(bytes);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
