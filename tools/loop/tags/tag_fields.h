// The tag fields the loop tool reads and edits, as the file holds them: Vorbis comments of Ogg
// and FLAC files in their order and case, the TXXX frames of an MP3 file's ID3v2 tag and of a
// WAVE file's id3 chunk, and the sample loops of a WAVE file's smpl chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum TagContainer {
  TAG_CONTAINER_OTHER = 0,
  TAG_CONTAINER_OGG_VORBIS,
  TAG_CONTAINER_OGG_OPUS,
  TAG_CONTAINER_FLAC,
  TAG_CONTAINER_MP3,
  TAG_CONTAINER_WAVE,
};

// One field: a Vorbis comment's name and value, or a TXXX frame's description and text.
struct TagField {
  std::string Key;
  std::string Value;
};

// A smpl loop as stored: its first frame and its stated end, the loop's last frame.
struct StoredSampleLoop {
  int64_t Start;
  int64_t StoredEnd;
};

// The packets of an Ogg Opus stream as opusfile hands them out: the frame after each, counted
// from the first frame after the pre-skip (a packet the pre-skip covers ends at 0 or before).
struct OpusPacketEnds {
  int Channels;
  std::vector<int64_t> Ends;
};

struct TagFile {
  TagContainer Container;
  std::vector<TagField> Fields;
  std::vector<StoredSampleLoop> SampleLoops;
  OpusPacketEnds OpusPackets;  // for Ogg Opus; no ends where its pages cannot be read
};

// The field the tool reads for `name` or `otherName` (which may be null), in any case: the
// first of them in the file's order, for the loop it lists and imports and for every note show
// makes on the tags alike. Engines read by rules of their own (those that read every field in
// turn keep the last), which the engine table keeps row by row. Null when none is.
const TagField* FindLoopTagField(const TagFile* file, const char* name, const char* otherName);

// Reads the fields of the regular file at `path`: 0, or -1 when it cannot be opened.
int ReadTagFile(const char* path, TagFile* file);
// Reads where the packets of the Ogg Opus file `in` end: 0, or -1 where its pages are not one
// Opus stream's.
int ReadOpusPacketEnds(FILE* in, int64_t fileBytes, OpusPacketEnds* packets);
// The bytes of the ID3v2 tag (with its footer) that `head`, a file's first bytes, begins
// with: 0 when it begins with none.
int64_t GetLeadingId3Bytes(const uint8_t* head, size_t count);
// The container a file's first bytes name.
TagContainer FindTagContainer(const uint8_t* head, size_t count);
// The container of an open file of `fileBytes` bytes, looking behind a leading ID3v2 tag.
TagContainer FindFileContainer(FILE* in, int64_t fileBytes);
const char* NameTagContainer(TagContainer container);
