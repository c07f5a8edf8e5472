// A Vorbis comment list as it stands in an Ogg comment packet or a FLAC block: the vendor
// string and each comment's bytes, edited without touching the comments kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VorbisComments {
  std::string Vendor;
  std::vector<std::string> Comments;  // "NAME=value", as stored
  std::vector<uint8_t> After;         // what follows the list in its packet or block
};

// Parses a list at `bytes`: true when it is whole.
bool ParseVorbisComments(const uint8_t* bytes, size_t count, VorbisComments* comments);
void AppendVorbisComments(const VorbisComments& comments, std::vector<uint8_t>* bytes);
