// Whether an Ogg file is one stream of whole pages and packets, read without decoding: where it
// is, a decoder that seeks by the pages' timestamps stands where one pass from the start does,
// for one pass skips nothing.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>

// Whether a packet is one that a decoder takes as it comes; called on every packet in order.
typedef bool (*OggPacketCheck)(void* context, ogg_packet* packet);

// True when every byte of the file's `fileBytes` belongs to a page whose checksum holds, all
// pages belong to one logical stream, numbered on from 0 with none missing, their timestamps
// never go back, and `check` passes every packet.
bool IsOneWholeOggStream(int fd, int64_t fileBytes, OggPacketCheck check, void* context);
