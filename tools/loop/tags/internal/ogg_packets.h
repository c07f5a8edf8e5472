// An Ogg file whose pages TagLib walks and rewrites, for its packets and nothing else: the
// comment packet is read and written as bytes, its names in their own case.
#pragma once

#include <taglib/oggfile.h>

#include "tools/loop/tags/tag_fields.h"

struct OggPackets : TagLib::Ogg::File {
  explicit OggPackets(TagLib::IOStream* stream) : TagLib::Ogg::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
};

// What the comment packet of an Ogg Vorbis or Opus stream begins with, before its list.
inline const char* GetOggCommentMagic(TagContainer container) {
  return container == TAG_CONTAINER_OGG_VORBIS ? "\x03vorbis" : "OpusTags";
}
