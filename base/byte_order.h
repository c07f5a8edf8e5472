// Little-endian fields of the files and format blocks we read and write, whatever the byte
// order of the machine.
#pragma once

#include <cstdint>

inline uint16_t GetLittle16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

inline uint32_t GetLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(GetLittle16(bytes)) | static_cast<uint32_t>(GetLittle16(bytes + 2)) << 16;
}

inline uint64_t GetLittle64(const uint8_t* bytes) {
  return static_cast<uint64_t>(GetLittle32(bytes)) | static_cast<uint64_t>(GetLittle32(bytes + 4)) << 32;
}

inline void PutLittle16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLittle32(uint8_t* bytes, uint32_t value) {
  PutLittle16(bytes, static_cast<uint16_t>(value));
  PutLittle16(bytes + 2, static_cast<uint16_t>(value >> 16));
}
