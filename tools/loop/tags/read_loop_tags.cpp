// Every loop a sound file names: its Vorbis comments or ID3 TXXX frames first, then a WAVE
// file's sample loops, whose stored end is the loop's last frame.
#include <strings.h>

#include <cstdio>

#include "tools/loop/tags/loop_tags.h"
#include "tools/loop/tags/tag_fields.h"

namespace {

// The value of the field the tool reads, or null.
const char* FindFieldValue(const TagFile& file, const char* name, const char* otherName) {
  const TagField* field = FindLoopTagField(&file, name, otherName);
  return field != nullptr ? field->Value.c_str() : nullptr;
}

const char* NameFieldSource(TagContainer container) {
  if (container == TAG_CONTAINER_MP3) return "ID3 TXXX";
  if (container == TAG_CONTAINER_WAVE) return "WAVE id3 chunk";
  return "Vorbis comments";
}

}  // namespace

const TagField* FindLoopTagField(const TagFile* file, const char* name, const char* otherName) {
  for (const TagField& field : file->Fields)
    if (strcasecmp(field.Key.c_str(), name) == 0 ||
        (otherName != nullptr && strcasecmp(field.Key.c_str(), otherName) == 0))
      return &field;
  return nullptr;
}

int ReadLoopTags(const char* path, uint32_t sampleRate, int64_t frameCount, LoopTags* tags) {
  tags->Count = 0;
  TagFile file;
  if (ReadTagFile(path, &file) != 0) return -1;
  FindLoopTags(&file, sampleRate, frameCount, tags);
  return 0;
}

void FindLoopTags(const TagFile* fields, uint32_t sampleRate, int64_t frameCount, LoopTags* tags) {
  const TagFile& file = *fields;
  tags->Count = 0;
  LoopTagTexts texts = {FindFieldValue(file, "LOOPSTART", "LOOP_START"),
                        FindFieldValue(file, "LOOPLENGTH", nullptr),
                        FindFieldValue(file, "LOOPEND", "LOOP_END")};
  AddLoopTagTexts(tags, NameFieldSource(file.Container), &texts, sampleRate, frameCount);
  int loopNumber = 0;
  for (const StoredSampleLoop& loop : file.SampleLoops) {
    char name[LOOP_TAG_NAME_BYTES];
    snprintf(name, sizeof name, "WAVE smpl loop %d", ++loopNumber);
    AddLoopTagFrames(tags, name, loop.Start, loop.StoredEnd + 1, frameCount);
  }
}
