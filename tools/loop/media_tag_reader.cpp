// Loop tags that libavformat reads: Vorbis comments of Ogg and FLAC files, ID3 TXXX frames of
// MP3 files and of a WAVE file's id3 chunk, and the tags of the other containers it reads,
// whether the container keeps them for the whole file or for its audio stream.
#include <cstring>

#include "tools/loop/internal/loop_tags.h"
#include "tools/loop/internal/media_files.h"

namespace {

const char* FindTag(const AVDictionary* tags, const char* name, const char* otherName) {
  const AVDictionaryEntry* entry = av_dict_get(tags, name, nullptr, 0);
  if (entry == nullptr && otherName != nullptr) entry = av_dict_get(tags, otherName, nullptr, 0);
  return entry != nullptr ? entry->value : nullptr;
}

const char* NameTagSource(const AVFormatContext* format) {
  const char* demuxer = format->iformat->name;
  if (strcmp(demuxer, "mp3") == 0) return "ID3 TXXX";
  if (strcmp(demuxer, "wav") == 0) return "WAVE id3 chunk";
  if (strcmp(demuxer, "ogg") == 0 || strcmp(demuxer, "flac") == 0) return "Vorbis comments";
  return "container tags";
}

bool IsSameSource(const LoopTagSource& a, const LoopTagSource& b) {
  return strcmp(a.Name, b.Name) == 0 && a.StartFrame == b.StartFrame && a.EndFrame == b.EndFrame &&
         strcmp(a.Problem, b.Problem) == 0;
}

// Adds the loop of one set of tags, unless an earlier set of the file named the same loop.
void AddTagSet(LoopTags* tags, const char* name, const AVDictionary* set, uint32_t sampleRate,
               int64_t frameCount) {
  LoopTagTexts texts = {FindTag(set, "LOOPSTART", "LOOP_START"), FindTag(set, "LOOPLENGTH", nullptr),
                        FindTag(set, "LOOPEND", "LOOP_END")};
  int before = tags->Count;
  AddLoopTagTexts(tags, name, &texts, sampleRate, frameCount);
  for (int i = 0; i < before && tags->Count > before; i++)
    if (IsSameSource(tags->Sources[i], tags->Sources[before])) tags->Count = before;
}

}  // namespace

void ReadMediaLoopTags(const char* path, uint32_t sampleRate, int64_t frameCount, LoopTags* tags) {
  MediaInput input;
  if (OpenMediaInput(path, &input) != 0) return;
  const AVFormatContext* format = input.Format;
  const char* name = NameTagSource(format);
  AddTagSet(tags, name, format->metadata, sampleRate, frameCount);
  for (unsigned i = 0; i < format->nb_streams; i++)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      AddTagSet(tags, name, format->streams[i]->metadata, sampleRate, frameCount);
  CloseMediaInput(&input);
}
