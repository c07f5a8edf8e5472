// The ID3v2 tag of a WAVE file's id3 chunk, edited to hold the loop as TXXX frames.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loop/tags/tag_fields.h"

// Makes in `tag` the tag `old` with its loop TXXX frames replaced by `fields`, every other
// frame kept as it stands; an empty `old` gives a tag of just those. 0, or -1 when `old` is no
// ID3v2.3 or 2.4 tag that can be edited safely.
int EditId3LoopTag(const std::vector<uint8_t>& old, const std::vector<TagField>& fields,
                   std::vector<uint8_t>* tag);
