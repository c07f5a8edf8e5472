// The MPEG audio frame header, read far enough to tell whether a packet is one whole layer III
// frame whose own bytes cover every read the MP3 decoder makes past its bit reservoir.
#pragma once

#include <cstdint>

// Whether `bytes` are exactly one layer III frame, as long as its header says, with at least
// 24 bytes of main data after its side information.
bool IsWholeMp3Frame(const uint8_t* bytes, int64_t size);
