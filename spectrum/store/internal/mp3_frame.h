// The MPEG audio frame header, read far enough to tell how long a layer III frame is and
// whether its own bytes cover every read the MP3 decoder makes past its bit reservoir.
#pragma once

#include <cstdint>

// The length in bytes that the layer III frame header at the start of `bytes` states, or 0
// where there is none (too short, another layer, free format, a reserved value); in
// *roomy whether the frame leaves 24 bytes or more of main data after its side information.
int64_t ReadMp3FrameLength(const uint8_t* bytes, int64_t size, bool* roomy);
